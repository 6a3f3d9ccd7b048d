/*
 * Tells the user manager the kind of each profile key the game keeps: level results as amounts,
 * collected and placed parts as lists, and the one-time resource and tutorial flags as switches.
 */
#include "screens/ProfileKeys.h"

#include "services/UserManager.h"

#include <utility>

void declareProfileKeys() {
    using Kind = vorn::UserManager::ProfileKey;
    const std::pair<const char*, Kind> keys[] = {
        // Best scores by level: a level is won when it has one.
        {"levelResults", Kind::Amounts},
        {"collectedParts", Kind::List},
        {"placedParts", Kind::List},
        {"initialResourcesGiven", Kind::Switch},
        {"welcomeTutorialShown", Kind::Switch},
        {"albumTutorialShown", Kind::Switch},
        {"insideAlbumTutorialShown", Kind::Switch},
    };
    for (const auto& [key, kind] : keys) vorn::UserManager::declareProfileKey(key, kind);
}
