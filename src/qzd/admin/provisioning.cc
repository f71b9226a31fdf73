/*
 * Creates accounts and users by building the join request in this process and handing it to
 * people::Join. Both entry points check the input, make the keys, and then store everything in one
 * transaction. The request is made once, before the transaction, so a rerun of the lambda stores
 * the same keys and the secret key handed back still belongs to them.
 */
#include "qzd/admin/provisioning.h"

#include <cctype>

#include "qzd/people/joining.h"

namespace qz::qzd::admin {
namespace {

Status validateInput(const NewUser& input) {
  QZ_RETURN_IF_ERROR(ValidateEmail(input.email));
  if (input.password.empty()) return Fail("the master password is empty");
  // NewUser starts with 0 iterations, so a caller that never set them is refused here.
  if (input.iterations == 0 || input.iterations > 0x7FFFFFFF)
    return Fail("iterations must be between 1 and 2147483647");
  return {};
}

people::Joiner joinerOf(const NewUser& input, std::string_view kind, std::string_view accountUUID) {
  return people::Joiner{std::string(kind), std::string(accountUUID), input.email, input.name, input.admin,
                        input.iterations};
}

// The password enters the request here and nowhere else: joinerOf leaves it out. Both callers give
// the two functions the same kind.
Result<protocol::MadeJoin> madeJoin(const NewUser& input, std::string_view kind) {
  return protocol::MakeJoinRequest(protocol::NewPerson{std::string(kind), input.email, input.name, input.password,
                                                       input.iterations});
}

}  // namespace

Status ValidateEmail(std::string_view email) {
  if (email.empty()) return Fail("the e-mail address is empty");
  // For "a@b" `at` is 1 and the size 3, which passes. "@b" has `at` 0, and "a@" has `at` + 1 equal
  // to its size 2, so both are refused.
  size_t at = email.find('@');
  if (at == std::string_view::npos || at == 0 || at + 1 == email.size() ||
      email.find('@', at + 1) != std::string_view::npos)
    return Fail("the e-mail address must have one \"@\" between two parts");
  // As unsigned char, bytes from 0x80 up, as in UTF-8 text, stay above 0x20; a signed char would
  // make them negative and refuse them.
  for (unsigned char c : email)
    if (c <= 0x20 || c == 0x7f) return Fail("the e-mail address contains white space or control characters");
  return {};
}

Result<Provisioned> CreateAccount(store::Store& store, const NewUser& owner, int64_t now) {
  QZ_RETURN_IF_ERROR(validateInput(owner));
  QZ_ASSIGN_OR_RETURN(protocol::MadeJoin made, madeJoin(owner, protocol::kJoinAccount));
  protocol::JoinReply joined;
  QZ_RETURN_IF_ERROR(store.Transact([&](store::Tx& tx) -> Status {
    // No account exists yet, so its UUID is passed empty and both identifiers are taken from the
    // reply.
    QZ_ASSIGN_OR_RETURN(joined, people::Join(tx, joinerOf(owner, protocol::kJoinAccount, ""), made.request, now));
    return {};
  }));
  return Provisioned{joined.AccountUUID, joined.UserUUID, owner.email, made.secretKey, ""};
}

Result<Provisioned> AddUser(store::Store& store, std::string_view accountUUID, const NewUser& input,
                            int64_t now) {
  QZ_RETURN_IF_ERROR(validateInput(input));
  QZ_ASSIGN_OR_RETURN(protocol::MadeJoin made, madeJoin(input, protocol::kJoinUser));
  // The request already carries the user's UUID, so the result can be filled in before the
  // transaction.
  Provisioned out{std::string(accountUUID), made.request.User.UUID, input.email, made.secretKey, ""};
  QZ_RETURN_IF_ERROR(store.Transact([&](store::Tx& tx) -> Status {
    QZ_ASSIGN_OR_RETURN(auto account, tx.FindAccount(accountUUID));
    if (!account) return Fail("no account " + std::string(accountUUID));
    // The group is looked up only to tell the caller its UUID. Without one the call fails before
    // the join, so no user is added.
    if (input.admin) {
      QZ_ASSIGN_OR_RETURN(auto owners, tx.FindGroupByType(accountUUID, store::kGroupTypeOwners));
      if (!owners) return Fail("the account has no owners group");
      out.ownersGroupUUID = owners->uuid;
    }
    QZ_ASSIGN_OR_RETURN(auto joined, people::Join(tx, joinerOf(input, protocol::kJoinUser, accountUUID), made.request, now));
    (void)joined;
    return {};
  }));
  return out;
}

}  // namespace qz::qzd::admin
