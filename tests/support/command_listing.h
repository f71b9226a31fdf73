// The exact top-level command listing, checked by the dispatcher's unit tests
// and through the real binary.
#pragma once

#include <string>

namespace qz::testing {

// Compared as exact text, so spacing, full stops and the closing blank line all count. Names start
// after 4 spaces and descriptions at column 18, counted from 0: "add" is followed by 11 spaces and
// "reactivate" by 4. The commands stand in alphabetical order. Being inline, the string can be
// included from several test sources.
inline const std::string kCommandListing =
    "usage: qz [--version] [--help] <command> [<args>]\n"
    "\n"
    "Available commands are:\n"
    "    add           Grant access to a vault or group.\n"
    "    create        Create a new object in your account.\n"
    "    delete        Delete an object in your account.\n"
    "    encode        Encodes item JSON before uploading using qz create item.\n"
    "    get           Get the details of an object in your account.\n"
    "    list          Get a list of objects in your account.\n"
    "    reactivate    Re-activates a suspended user.\n"
    "    remove        Revoke access to a vault or group.\n"
    "    signin        Sign in to the Vantrel service and obtain a session.\n"
    "    signout       Log out of Vantrel by removing or invalidating a session.\n"
    "    suspend       Suspends a user.\n"
    "    update        Check for new version.\n"
    "\n";

}  // namespace qz::testing
