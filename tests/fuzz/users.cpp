// The users file: what the user manager reads from users.xml, with the
// game's profile keys declared as the game declares them. Whatever it
// makes of a file must be fit for its readers (amounts and best scores
// whole numbers, volumes from 0 to 1) and must read back
// without a problem once saved, or every start would set the saved file
// aside as damaged again.
#include "FuzzSupport.h"

#include "core/Data.h"
#include "services/User.h"
#include "services/UserManager.h"
#include "core/Value.h"
#include "screens/ProfileKeys.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorn::fuzz::setUp();
    declareProfileKeys();
    return 0;
}

namespace {

[[noreturn]] void unfit(const char* what, const std::string& key, const vorn::Value& profile) {
    std::fprintf(stderr, "a profile read from the users file has %s \"%s\":\n%s\n", what, key.c_str(),
                 vorn::Value::toPlist(profile).c_str());
    std::abort();
}

void checkFitness(const vorn::Value& profile) {
    for (const char* table : {"resourceAmounts", "levelResults"}) {
        const vorn::Value& entries = profile.get(table);
        if (entries.type() != vorn::Value::DICT) continue;
        for (const std::string& key : entries.keys()) {
            const std::optional<long long> n = entries.get(key).tryAs<long long>();
            if (!n) unfit("an amount that is none:", key, profile);
        }
    }
    for (const char* option : {"music_volume", "sound_volume"}) {
        const vorn::Value& v = profile.get(option);
        if (v.isNil()) continue;
        const std::optional<double> d = v.tryAs<double>();
        if (!d || !(*d >= 0.0 && *d <= 1.0)) unfit("a volume that is none or out of range:", option, profile);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> problems;
    const vorn::Value root =
        vorn::UserManager::readUsersData(vorn::Data(data, static_cast<std::uint32_t>(size)), &problems);
    if (root.isNil()) return 0;
    // As the manager saves: the profiles as the users made from them hold them.
    vorn::Value saved = root;
    vorn::Value list(vorn::Value::ARRAY);
    const vorn::Value& users = root.get("users");
    for (unsigned i = 0; i < users.size(); ++i) {
        checkFitness(users.at(i));
        vorn::User user(users.at(i));
        (void)user.name();
        list.push_back(user.data());
    }
    saved.set(list, "users");
    const std::string text = vorn::Value::toPlistDocument(saved);
    std::vector<std::string> again;
    (void)vorn::UserManager::readUsersData(vorn::Data(text.data(), static_cast<std::uint32_t>(text.size())), &again);
    if (!again.empty()) {
        std::fprintf(stderr, "a saved users file reads back with problems (first: %s):\n%s\n", again[0].c_str(),
                     text.c_str());
        std::abort();
    }
    return 0;
}
