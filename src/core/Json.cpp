#include "core/Json.h"

#include "core/Log.h"

namespace vorn {

nlohmann::json parseJson(std::string_view text, std::string& why) {
    using Event = nlohmann::json::parse_event_t;
    bool tooDeep = false;
    // depth counts the arrays and objects around the one starting. Past the
    // bound nothing more is kept, so that the rest of a deep text costs no
    // memory while the parser reads to its end.
    const auto bound = [&tooDeep](int depth, Event event, nlohmann::json&) {
        if ((event == Event::array_start || event == Event::object_start) && depth >= maxJsonDepth) tooDeep = true;
        return !tooDeep;
    };
    nlohmann::json value;
    try {
        value = nlohmann::json::parse(text.begin(), text.end(), bound);
    } catch (const nlohmann::json::exception& e) {
        why = e.what();
        why = why.substr(0, why.find("; last read"));
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    if (tooDeep) {
        why = "values nested too deep";
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    return value;
}

nlohmann::json readJson(std::string_view text, const std::string& source) {
    std::string why;
    nlohmann::json value = parseJson(text, why);
    if (value.is_discarded()) log("Can't open or parse: %s [%s]", source.c_str(), why.c_str());
    return value;
}

} // namespace vorn
