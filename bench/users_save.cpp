// Writing the users file with ten profiles, as the game does after every
// change of player data: the text, the write, the sync to disk and the
// rename over the old file.
#include "BenchMain.h"
#include "app/Application.h"
#include "core/Platform.h"
#include "services/User.h"
#include "services/UserManager.h"
#include "tests/support/HeadlessApp.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A profile as a player has it after a while: options, counters, lives,
// achievements and progress through the levels.
void fill(vorn::User* user, int seed) {
    for (const char* resource : {"gold", "hint", "undo", "shuffle", "lives"}) user->getResource(resource).set(seed * 37 + 5);
    vorn::Value& scores = user->getOrCreate("bestScores", vorn::Value::DICT);
    for (int level = 0; level < 60; ++level) scores.set(vorn::Value(1000LL * level + seed), "level_" + std::to_string(level));
    vorn::Value& parts = user->getOrCreate("artifactParts", vorn::Value::ARRAY);
    for (int part = 0; part < 40; ++part) parts.push_back(vorn::Value("artifact_" + std::to_string(part % 8) + "_part_" + std::to_string(part)));
    vorn::Value& done = user->getOrCreate("achievementCompletions", vorn::Value::DICT);
    for (int a = 0; a < 12; ++a) done.set(vorn::Value(float(a * 8)), "achievement_" + std::to_string(a));
    user->setValue(vorn::Value(1700000000LL), "lifeManagerStart");
}

void BM_SaveTenProfiles(benchmark::State& state) {
    const vorn::bench::TempFolder home;
    if (home.path().empty()) {
        vorn::bench::fail(state, "no temporary folder");
        return;
    }
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    vorn::test::HeadlessApp app;
    vorn::Application::setInstance(&app);
    vorn::UserManager* users = vorn::UserManager::instance();
    for (int i = 0; i < 20 && users->users().size() < 10; ++i) {
        if (vorn::User* user = users->addUser("Player " + std::to_string(i))) fill(user, i);
    }
    users->save();
    std::error_code error;
    const auto size = std::filesystem::file_size(users->usersFilePath(), error);
    if (users->users().size() != 10 || error || size == 0) vorn::bench::fail(state, "the profiles were not saved");
    // Each save replaces the file: one that is there again afterwards was
    // written by the timed saves.
    std::filesystem::remove(users->usersFilePath(), error);
    for (auto _ : state) users->save();
    if (std::filesystem::file_size(users->usersFilePath(), error) != size || error) {
        vorn::bench::fail(state, "the timed saves wrote nothing");
    }
    state.counters["bytes"] = double(size);
    vorn::Application::setInstance(nullptr);
}
BENCHMARK(BM_SaveTenProfiles)->Unit(benchmark::kMillisecond);

} // namespace

VORN_BENCHMARK_MAIN();
