/*
 * Checks the state kept for signing in: sessions with their keys, requests and bodies, devices,
 * failure tallies and second factors. Requests and bodies belong to a session and vanish when it
 * is deleted, while devices and failures are kept by owner. Times are passed in as plain numbers,
 * so each test sets both the stored times and the bounds it compares them with. Some calls fail on
 * a missing row, while others treat it as nothing to do, and the tests pin down which is which.
 */
#include "store_fixture.h"

namespace qz::qzd::store {
namespace {

TEST_P(StoreTest, SessionsDevicesAndFailures) {
  tx([](Tx& t) {
    SessionRecord s{"SID", "owner", "", "dev", SessionState::kSRPPending, "", 10, 10};
    ASSERT_TRUE(t.InsertSession(s));
    s.state = SessionState::kActive;
    // Key bytes may include NUL and 0xff, so the length is given and the key must come back as
    // bytes, not as text.
    s.key = std::string("\0key\xff", 5);
    s.lastUsedAt = 20;
    ASSERT_TRUE(t.UpdateSession(s));
    auto found = *t.FindSession("SID");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->state, SessionState::kActive);
    EXPECT_EQ(found->key, s.key);
    EXPECT_EQ(found->lastUsedAt, 20);

    DeviceRecord d;
    d.owner = "owner";
    d.uuid = "dev";
    d.name = "laptop";
    ASSERT_TRUE(t.PutDevice(d));
    // Removal is set through its own call; describing the device again afterwards must not bring
    // it back.
    ASSERT_TRUE(t.SetDeviceState("owner", "dev", kDeviceRemoved, 30));
    d.name = "renamed";
    ASSERT_TRUE(t.PutDevice(d));  // a new description keeps the state
    auto device = *t.FindDevice("owner", "dev");
    EXPECT_EQ(device->name, "renamed");
    EXPECT_EQ(device->state, kDeviceRemoved);
    EXPECT_FALSE(*t.FindDevice("other", "dev"));

    // Returns how many sessions it ended.
    EXPECT_EQ(*t.EndSessionsOfDevice("owner", "dev"), 1);
    EXPECT_EQ((*t.FindSession("SID"))->state, SessionState::kEnded);
    // The session was last used at 20, just before the bound, and is deleted.
    ASSERT_TRUE(t.DeleteSessionsIdleSince(21));
    EXPECT_FALSE(*t.FindSession("SID"));

    // The times are out of order, so the latest has to be the maximum and not the last one added.
    for (int64_t when : {100, 300, 200}) ASSERT_TRUE(t.AddSigninFailure("owner", "here", when));
    ASSERT_TRUE(t.AddSigninFailure("owner", "there", 400));
    // The bound is inclusive: 200 and 300 count, 100 does not, and the failure at 400 belongs to
    // another place.
    auto here = *t.TallySigninFailures("owner", "here", 200);
    EXPECT_EQ(here.count, 2);
    EXPECT_EQ(here.latest, 300);
    // With nothing to tally, both the count and the latest time are 0, not an error.
    EXPECT_EQ(t.TallySigninFailures("someone", "here", 0)->count, 0);
    EXPECT_EQ(t.TallySigninFailures("someone", "here", 0)->latest, 0);
    // Clears one pair of owner and place; the failure recorded under "there" stays.
    ASSERT_TRUE(t.ClearSigninFailures("owner", "here"));
    EXPECT_EQ(t.TallySigninFailures("owner", "here", 0)->count, 0);
    EXPECT_EQ(t.TallySigninFailures("owner", "there", 0)->count, 1);
  });
}

TEST_P(StoreTest, ChangingAMissingRowFails) {
  tx([](Tx& t) {
    SessionRecord s{"SID", "owner", "", "dev", SessionState::kActive, "", 10, 10};
    // Changing one named row that is missing is an error, but ending a device's sessions works on
    // a set, and an empty set gives 0.
    EXPECT_FALSE(t.UpdateSession(s));
    EXPECT_FALSE(t.SetDeviceState("owner", "dev", kDeviceRemoved, 30));
    EXPECT_EQ(*t.EndSessionsOfDevice("owner", "dev"), 0);
  });
}

TEST_P(StoreTest, DeviceStateKeepsTheLatestSighting) {
  tx([](Tx& t) {
    DeviceRecord d;
    d.owner = "owner";
    d.uuid = "dev";
    d.lastSeenAt = 50;
    ASSERT_TRUE(t.PutDevice(d));
    // The state changes although 40 is older than the sighting at 50, which is kept; the later
    // call at 60 moves it forward.
    ASSERT_TRUE(t.SetDeviceState("owner", "dev", kDeviceRemoved, 40));
    EXPECT_EQ((*t.FindDevice("owner", "dev"))->lastSeenAt, 50);
    ASSERT_TRUE(t.SetDeviceState("owner", "dev", kDeviceActive, 60));
    EXPECT_EQ((*t.FindDevice("owner", "dev"))->lastSeenAt, 60);
  });
}

TEST_P(StoreTest, TouchingAndEndingSessions) {
  tx([](Tx& t) {
    ASSERT_TRUE(t.InsertSession(SessionRecord{"LIVE", "owner", "", "dev", SessionState::kActive, "k", 10, 10}));
    ASSERT_TRUE(t.InsertSession(SessionRecord{"OVER", "owner", "", "dev", SessionState::kEnded, "k", 10, 10}));
    ASSERT_TRUE(t.TouchSession("LIVE", 30));
    ASSERT_TRUE(t.TouchSession("LIVE", 20));  // never backwards
    // Touching an ended or missing session succeeds but does nothing, so OVER keeps its 10.
    ASSERT_TRUE(t.TouchSession("OVER", 30));
    ASSERT_TRUE(t.TouchSession("MISSING", 30));
    EXPECT_EQ((*t.FindSession("LIVE"))->lastUsedAt, 30);
    EXPECT_EQ((*t.FindSession("OVER"))->lastUsedAt, 10);

    ASSERT_TRUE(t.EndSession("LIVE"));
    // Ending a missing session is no error and, as the lookup below shows, creates none.
    ASSERT_TRUE(t.EndSession("MISSING"));
    EXPECT_EQ((*t.FindSession("LIVE"))->state, SessionState::kEnded);
    EXPECT_FALSE(*t.FindSession("MISSING"));
  });
}

TEST_P(StoreTest, SessionKeyIsStoredOnce) {
  tx([](Tx& t) {
    ASSERT_TRUE(t.InsertSession(SessionRecord{"SID", "owner", "", "dev", SessionState::kSRPPending, "", 10, 10}));
    // Just the first key is taken. The refused second call must leave the time alone too, so
    // lastUsedAt stays 20 and not 30.
    EXPECT_TRUE(*t.SetSessionKey("SID", "first", 20));
    EXPECT_FALSE(*t.SetSessionKey("SID", "second", 30));
    EXPECT_FALSE(*t.SetSessionKey("MISSING", "key", 30));
    auto s = *t.FindSession("SID");
    EXPECT_EQ(s->key, "first");
    EXPECT_EQ(s->lastUsedAt, 20);
  });
}

TEST_P(StoreTest, SessionRequestsAreRememberedUntilForgotten) {
  tx([](Tx& t) {
    ASSERT_TRUE(t.InsertSession(SessionRecord{"SID", "owner", "", "dev", SessionState::kActive, "k", 10, 10}));
    // Before the first request there is no newest one, which is an empty optional and not the time
    // 0.
    EXPECT_FALSE(*t.NewestSessionRequest("SID"));
    // True means the request was new, false that it had been recorded before. A request is told
    // apart by session, time and ID together.
    EXPECT_TRUE(*t.RecordSessionRequest("SID", 500, "a"));
    EXPECT_FALSE(*t.RecordSessionRequest("SID", 500, "a"));
    EXPECT_TRUE(*t.RecordSessionRequest("SID", 500, "b"));  // same millisecond, another request
    EXPECT_TRUE(*t.RecordSessionRequest("SID", 400, "c"));
    // The newest goes by the request's time: 400 was recorded last, but 500 is returned.
    EXPECT_EQ(*t.NewestSessionRequest("SID"), 500);
    EXPECT_TRUE(*t.HasSessionRequest("SID", 400, "c"));
    // Time 400 and ID "a" are both on record, but never as a pair.
    EXPECT_FALSE(*t.HasSessionRequest("SID", 400, "a"));
    EXPECT_FALSE(*t.HasSessionRequest("OTHER", 500, "a"));

    // The bound itself is kept: 400 is forgotten, 500 stays.
    ASSERT_TRUE(t.ForgetSessionRequestsBefore("SID", 500));
    EXPECT_FALSE(*t.HasSessionRequest("SID", 400, "c"));
    EXPECT_TRUE(*t.HasSessionRequest("SID", 500, "b"));
    // The session is still at its first use time of 10, so recording requests did not count as
    // using it.
    ASSERT_TRUE(t.DeleteSessionsIdleSince(11));  // a deleted session takes its requests along
    EXPECT_FALSE(*t.HasSessionRequest("SID", 500, "b"));
  });
}

TEST_P(StoreTest, SessionBodiesAreRememberedAsLongAsTheSession) {
  tx([](Tx& t) {
    ASSERT_TRUE(t.InsertSession(SessionRecord{"SID", "owner", "", "dev", SessionState::kActive, "k", 10, 10}));
    EXPECT_FALSE(*t.HasSessionBody("SID", "iv-and-data"));
    // As with requests, true means new and false a repeat, but a body has no time of its own.
    EXPECT_TRUE(*t.RecordSessionBody("SID", "iv-and-data"));
    EXPECT_FALSE(*t.RecordSessionBody("SID", "iv-and-data"));
    EXPECT_TRUE(*t.HasSessionBody("SID", "iv-and-data"));
    EXPECT_FALSE(*t.HasSessionBody("OTHER", "iv-and-data"));

    // Forgetting old request IDs keeps the bodies.
    ASSERT_TRUE(t.RecordSessionRequest("SID", 500, "a"));
    // The bound lies well past the request at 500, so it is forgotten while the body stays.
    ASSERT_TRUE(t.ForgetSessionRequestsBefore("SID", 1000));
    EXPECT_TRUE(*t.HasSessionBody("SID", "iv-and-data"));
    // Only the end of the session's row, last used at 10, takes the body away.
    ASSERT_TRUE(t.DeleteSessionsIdleSince(11));
    EXPECT_FALSE(*t.HasSessionBody("SID", "iv-and-data"));
  });
}

TEST_P(StoreTest, UnprovedDevicesAndOldFailuresAreForgotten) {
  tx([](Tx& t) {
    auto device = [](const char* uuid, const char* state, int64_t seen) {
      DeviceRecord d;
      d.owner = "owner";
      d.uuid = uuid;
      d.state = state;
      d.lastSeenAt = seen;
      return d;
    };
    // One device for each outcome: four share the old sighting at 10 and differ in state, and the
    // fifth is pending but recent.
    for (const DeviceRecord& d : {device("new-old", kDevicePending, 10), device("new-recent", kDevicePending, 50),
                                  device("back-old", kDevicePendingReauthorization, 10),
                                  device("active-old", kDeviceActive, 10), device("removed-old", kDeviceRemoved, 10)})
      ASSERT_TRUE(t.PutDevice(d));
    // What happens depends on the state. An old pending device is deleted, and an old one pending
    // reauthorization becomes removed, so its row stays. Active and removed devices are untouched
    // however old, and "new-recent", seen at 50, is past the bound.
    ASSERT_TRUE(t.ForgetPendingDevicesSeenBefore(20));
    auto devices = t.ListDevices("owner");
    ASSERT_TRUE(devices);
    std::vector<std::string> left;
    for (const auto& d : *devices) left.push_back(d.uuid + " " + d.state);
    EXPECT_EQ(left, (std::vector<std::string>{"new-recent pending", "back-old removed", "active-old active",
                                              "removed-old removed"}));

    // 200 goes to "other", 100 and 300 to "owner". Deleting before 200 drops just the 100, which
    // leaves one failure for each.
    for (int64_t when : {100, 200, 300}) ASSERT_TRUE(t.AddSigninFailure(when == 200 ? "other" : "owner", "", when));
    ASSERT_TRUE(t.DeleteSigninFailuresBefore(200));
    EXPECT_EQ(t.TallySigninFailures("owner", "", 0)->count, 1);
    EXPECT_EQ(t.TallySigninFailures("other", "", 0)->count, 1);
  });
}

TEST_P(StoreTest, SecondFactors) {
  tx([](Tx& t) {
    ASSERT_TRUE(t.InsertAccount(account()));
    ASSERT_TRUE(t.InsertUser(user("u1", "a@example.com")));
    // The secret has a NUL in its middle, so it must be stored by length. The last step starts at
    // -1 and is replaced by 42.
    ASSERT_TRUE(t.PutTOTP(TOTPRecord{"u1", std::string("\x01\x00\x02", 3), 6, 30, -1}));
    ASSERT_TRUE(t.SetTOTPLastStep("u1", 42));
    auto totp = *t.FindTOTP("u1");
    EXPECT_EQ(totp->secret, std::string("\x01\x00\x02", 3));
    EXPECT_EQ(totp->lastStep, 42);
    // Setting the step for a user without a record fails instead of creating one.
    EXPECT_FALSE(t.SetTOTPLastStep("nobody", 1));

    ASSERT_TRUE(t.InsertDuoDevice(DuoDeviceRecord{"D1", "u1", "Phone", "XXX-1234", "phone", {"push", "phone"}, kDuoAllow}));
    // Changes the decision stored as kDuoAllow; the capabilities must come back untouched and in
    // their order.
    ASSERT_TRUE(t.SetDuoDecision("u1", "D1", kDuoNever));
    auto devices = *t.ListDuoDevices("u1");
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].capabilities, (std::vector<std::string>{"push", "phone"}));
    EXPECT_EQ(devices[0].decision, kDuoNever);
    EXPECT_FALSE(t.SetDuoDecision("u1", "D2", kDuoAllow));
  });
}

TEST_P(StoreTest, AUsersSessionsEndAndItsSigninStateGoes) {
  tx([](Tx& t) {
    ASSERT_TRUE(t.InsertSession(SessionRecord{"S1", "u1", "u1", "d1", SessionState::kActive, "k", 1, 1}));
    ASSERT_TRUE(t.InsertSession(SessionRecord{"S2", "u1", "u1", "d2", SessionState::kMFAPending, "k", 1, 1}));
    ASSERT_TRUE(t.InsertSession(SessionRecord{"S3", "u1", "u1", "d1", SessionState::kEnded, "k", 1, 1}));
    ASSERT_TRUE(t.InsertSession(SessionRecord{"S4", "u2", "u2", "d1", SessionState::kActive, "k", 1, 1}));
    // S1 and S2 are ended, whatever stage they had reached. S3 had ended already and is not
    // counted, and S4 belongs to another user.
    EXPECT_EQ(*t.EndSessionsOfUser("u1", ""), 2);
    for (const char* id : {"S1", "S2"}) EXPECT_EQ((*t.FindSession(id))->state, SessionState::kEnded) << id;
    EXPECT_EQ((*t.FindSession("S4"))->state, SessionState::kActive);

    // Both owners get a device with the same UUID, so a deletion that went by device alone would
    // also hit u2.
    for (const char* owner : {"u1", "u2"}) {
      DeviceRecord d;
      d.owner = owner;
      d.uuid = "d1";
      ASSERT_TRUE(t.PutDevice(d));
      ASSERT_TRUE(t.AddSigninFailure(owner, "", 5));
    }
    // Sessions, devices and failures of u1 all go in one call; the three checks on u2 show that
    // nothing else does.
    ASSERT_TRUE(t.DeleteSigninStateOf("u1"));
    EXPECT_FALSE(*t.FindSession("S1"));
    EXPECT_FALSE(*t.FindDevice("u1", "d1"));
    EXPECT_EQ(t.TallySigninFailures("u1", "", 0)->count, 0);
    EXPECT_TRUE(*t.FindSession("S4"));
    EXPECT_TRUE(*t.FindDevice("u2", "d1"));
    EXPECT_EQ(t.TallySigninFailures("u2", "", 0)->count, 1);
  });
}

}  // namespace
}  // namespace qz::qzd::store
