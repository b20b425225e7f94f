/*
 * Turns a pin's JSON object into KsStreamRules, checking types as it goes. Small readers each
 * handle one kind of value: they return a message on a bad value, and leave the target alone when
 * the key is absent, so the defaults in the header survive. ReadStreamRules stops at the first
 * problem, by which time earlier keys may already be stored.
 */
#include "platform/ks/stream_rules.h"

namespace winplat {
namespace {

std::optional<std::string> Count(const Json::Value& value, const char* key, uint32_t& out) {
    if (value.isNull()) return std::nullopt;
    // Negative numbers, fractions and values above 4294967295 fail here.
    if (!value.isUInt()) return std::string(key) + " is not a 32-bit number";
    out = value.asUInt();
    return std::nullopt;
}

std::optional<std::string> Numbers(const Json::Value& value, const char* key,
                                   std::optional<std::vector<uint32_t>>& out) {
    if (value.isNull()) return std::nullopt;
    if (!value.isArray()) return std::string(key) + " is not a list";
    // Set before the loop, so an empty JSON list becomes a present but empty list, which differs
    // from an absent one.
    out.emplace();
    for (const Json::Value& item : value) {
        if (!item.isUInt()) return std::string(key) + " holds a value that is not a 32-bit number";
        out->push_back(item.asUInt());
    }
    return std::nullopt;
}

// A kind ending in a colon is a prefix that needs something after it; others must match whole. So
// "tone:1000" passes, while "tone:" and "patterns" do not. The argument itself is not examined,
// and the text is stored with its prefix.
std::optional<std::string> Medium(const Json::Value& value, const char* key, std::initializer_list<const char*> kinds,
                                  std::string& out) {
    if (value.isNull()) return std::nullopt;
    if (!value.isString()) return std::string(key) + " is not a text";
    std::string text = value.asString();
    for (const char* kind : kinds) {
        std::string prefix = kind;
        bool takesArgument = prefix.back() == ':';
        if (takesArgument ? text.rfind(prefix, 0) == 0 && text.size() > prefix.size() : text == prefix) {
            out = text;
            return std::nullopt;
        }
    }
    return std::string(key) + " \"" + text + "\" is unknown";
}

}  // namespace

std::optional<std::string> ReadStreamRules(const Json::Value& pin, KsStreamRules& rules) {
    std::optional<std::string> problem;
    const Json::Value& accept = pin["accept"];
    if (!accept.isNull()) {
        if (!accept.isObject()) return std::string("accept is not an object");
        KsAcceptRule& rule = rules.accept;
        for (auto [key, list] : {std::pair{"tags", &rule.tags}, {"containers", &rule.containers},
                                 {"validBits", &rule.validBits}, {"channels", &rule.channels},
                                 {"masks", &rule.masks}, {"rates", &rule.rates}}) {
            // The message names just the inner key, such as "rates", without "accept".
            if ((problem = Numbers(accept[key], key, *list))) return problem;
        }
        const Json::Value& intersects = accept["intersects"];
        if (!intersects.isNull() && !intersects.isBool()) return std::string("intersects is not true or false");
        rule.intersects = intersects.isNull() || intersects.asBool();
        if ((problem = Count(accept["error"], "error", rule.error))) return problem;
    }
    std::optional<std::vector<uint32_t>> refused;
    if ((problem = Numbers(pin["refuseRates"], "refuseRates", refused))) return problem;
    // refuseRates has no absent state of its own, so a local optional tells a missing key from an
    // empty list.
    if (refused) rules.refuseRates = *refused;
    if ((problem = Medium(pin["source"], "source", {"tone:", "pattern", "wav:"}, rules.source))) return problem;
    if ((problem = Medium(pin["sink"], "sink", {"memory", "wav:"}, rules.sink))) return problem;
    if ((problem = Count(pin["stallAfter"], "stallAfter", rules.stallAfter))) return problem;
    if ((problem = Count(pin["lateMs"], "lateMs", rules.lateMs))) return problem;
    return Count(pin["removeAfter"], "removeAfter", rules.removeAfter);
}

}  // namespace winplat
