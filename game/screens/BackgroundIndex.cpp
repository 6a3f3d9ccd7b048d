/*
 * Turns JSON text into a list of background names. Text that can't be parsed, or anything but an
 * array, gives an empty list. Array entries that are not strings are logged and skipped, and the
 * rest keep their order.
 */
#include "screens/BackgroundIndex.h"

#include "core/Json.h"
#include "core/Log.h"

#include <nlohmann/json.hpp>

std::vector<std::string> readBackgroundIndex(const std::string& text, const char* source) {
    std::vector<std::string> names;
    const nlohmann::json list = vorn::readJson(text, source);
    if (list.is_discarded()) return names;
    if (!list.is_array()) {
        vorn::log("Can't open or parse: %s [not an array of background names]", source);
        return names;
    }
    for (const nlohmann::json& name : list) {
        if (!name.is_string()) {
            vorn::log("%s: %s is no background name, skipped", source, name.dump().c_str());
            continue;
        }
        names.push_back(name.get<std::string>());
    }
    return names;
}
