#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/services/json_in.h"

using namespace vm;
using Json = nlohmann::ordered_json;

namespace {
std::string nested(int depth, std::string_view inner = "1") {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(inner) +
           std::string(static_cast<std::size_t>(depth), ']');
}
}  // namespace

TEST(JsonIn, ReadsWhatThePlainParserReads) {
    const char* texts[] = {
        R"({"b":1,"a":[1,2.5,-3,1e-07,18446744073709551615,true,null,"ż\u0041"],"c":{}})",
        R"({"k":1,"x":2,"k":3})",  // a repeated key: first place, last value
        R"([])", R"("text")", R"(  7  )", R"({"a":{"b":{"c":[[],[{}]]}}})",
        // Not JSON, or not all of it.
        "", "{", R"({"a":1,})", "[1] x", "1e999", "\"\xC3\x28\"", "// c\n1", "nul",
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        const Json plain = Json::parse(t, nullptr, false);
        const auto ours = json_in::parse(t);
        ASSERT_EQ(ours.has_value(), !plain.is_discarded());
        if (!ours) continue;
        EXPECT_EQ(*ours, plain);
        EXPECT_EQ(ours->dump(), plain.dump());  // key order too
    }
}

TEST(JsonIn, RefusesValuesNestedTooDeep) {
    EXPECT_TRUE(json_in::parse(nested(json_in::MAX_DEPTH)));
    EXPECT_FALSE(json_in::parse(nested(json_in::MAX_DEPTH + 1)));
    EXPECT_FALSE(json_in::parse(R"({"a":)" + nested(json_in::MAX_DEPTH) + "}"));
    EXPECT_TRUE(json_in::parse(nested(3), 3));
    EXPECT_FALSE(json_in::parse(nested(4), 3));
    // A value of 100 000 levels (as a hostile clipboard text holds) is
    // refused without overflowing the stack.
    EXPECT_FALSE(json_in::parse(nested(100000)));
    std::string objects;
    for (int i = 0; i < 100000; ++i) objects += R"({"a":)";
    objects += "1" + std::string(100000, '}');
    EXPECT_FALSE(json_in::parse(objects));
}

TEST(JsonIn, LenientReadingTakesValuesTooDeepAsNull) {
    const auto j = json_in::parse_lenient(R"({"a":)" + nested(100000) + R"(,"b":[[1],{"c":[2]}],"d":3})", 3);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->dump(), R"({"a":[[null]],"b":[[1],{"c":null}],"d":3})");
    EXPECT_EQ(json_in::parse_lenient(nested(5), 2)->dump(), "[[null]]");
    EXPECT_FALSE(json_in::parse_lenient(nested(5) + "]", 2));  // still JSON only
}

TEST(JsonIn, ObjectsOfManyKeysKeepTheirOrderAndRepeats) {
    // Past the size at which keys are hashed, in both directions.
    for (int n : {3, 16, 17, 40, 100000}) {
        SCOPED_TRACE(n);
        std::string text = "{";
        for (int i = n - 1; i >= 0; --i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        text += "\"k0\":-1,\"k" + std::to_string(n - 1) + "\":-2}";
        const auto j = json_in::parse(text);
        ASSERT_TRUE(j);
        ASSERT_EQ(j->size(), static_cast<std::size_t>(n));
        auto it = j->begin();
        EXPECT_EQ(it.key(), "k" + std::to_string(n - 1));
        EXPECT_EQ(*it, -2);
        EXPECT_EQ((*j)["k0"], -1);
        const auto& members = j->get_ref<const Json::object_t&>();
        EXPECT_EQ(members.back().first, "k0");
        if (n > 2) {
            EXPECT_EQ((*j)["k1"], 1);
        }
    }
}

// The items of one array of the top object are handed over one by one as
// they are read and are not kept; everything else is read as parse reads it;
// the taker may stop the reading.
TEST(JsonIn, ItemsOfOneArrayAreHandedOverAsTheyAreRead) {
    const std::string text = R"({"a":1,"ents":[{"x":[1,2]},3,[4]],"b":{"ents":[5]},"c":[6]})";
    std::vector<std::string> taken;
    const auto take = [&](nlohmann::ordered_json&& v) {
        taken.push_back(v.dump());
        return true;
    };
    const auto j = json_in::parse_items(text, "ents", take);
    ASSERT_TRUE(j);
    EXPECT_EQ(taken, (std::vector<std::string>{R"({"x":[1,2]})", "3", "[4]"}));
    EXPECT_EQ(j->dump(), R"({"a":1,"ents":[],"b":{"ents":[5]},"c":[6]})");

    int seen = 0;
    EXPECT_FALSE(json_in::parse_items(text, "ents", [&](nlohmann::ordered_json&&) { return ++seen < 2; }));
    EXPECT_EQ(seen, 2);
    // A top value that is no object hands nothing over.
    taken.clear();
    EXPECT_TRUE(json_in::parse_items(R"([{"ents":[1]}])", "ents", take));
    EXPECT_TRUE(taken.empty());
    EXPECT_FALSE(json_in::parse_items(R"({"ents":[1,)", "ents", take));
}
