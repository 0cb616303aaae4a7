#pragma once

// The failure a call throws, caught for a test to check what it says.

#include <gtest/gtest.h>

#include <source_location>
#include <utility>

#include "failure.h"

namespace kld2kml::test {

// Runs `call` and gives back the Failure it throws, for the test to check its
// message(), reason() or what(). A call that throws none fails the test at
// the caller's line and gives an empty failure, so that the checks after it
// fail as well instead of passing on nothing.
template <class Call>
Failure failureOf(Call&& call, std::source_location where = std::source_location::current())
{
    try {
        std::forward<Call>(call)();
    } catch (const Failure& failure) {
        return failure;
    }
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << "no Failure was thrown";
    return Failure("");
}

}  // namespace kld2kml::test
