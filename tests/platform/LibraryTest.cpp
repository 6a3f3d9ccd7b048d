// Libraries loaded while the program runs: found by file name, their
// functions by name, and each failure reported as the system reports it.
#include "core/Platform.h"

#include "platform/win32.h"
#include "platform/win32_ext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Loads the library under the layer's name and finds curl_version by name. The cast passes through
// a plain function-pointer type because GetProcAddress returns a generic one.
TEST(Library, TheCurlLibraryLoadsAndItsFunctionsAnswer) {
    const HMODULE curl = LoadLibraryA(vornCurlLibraryName);
    ASSERT_NE(curl, nullptr);
    using Version = const char* (*)();
    const auto version = reinterpret_cast<Version>(reinterpret_cast<void (*)()>(GetProcAddress(curl, "curl_version")));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(std::string(version()).rfind("libcurl/", 0), 0u) << version();
}

TEST(Library, WhatCannotBeHadIsNullWithTheSystemsReason) {
    // The last error is cleared before each failing call, so the code checked must come from that
    // call rather than an earlier one.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("backtrace.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(vorn::Platform::instance()->errorText(GetLastError()),
              "The library, or one it needs, cannot be found or loaded");
    // A null name gives null, as does a null module passed to GetProcAddress below.
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);

    const HMODULE curl = LoadLibraryA(vornCurlLibraryName);
    ASSERT_NE(curl, nullptr);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(curl, "curl_no_such_function"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(vorn::Platform::instance()->errorText(GetLastError()), "The library has no function of that name");
    EXPECT_EQ(GetProcAddress(nullptr, "curl_version"), nullptr);
}

} // namespace
