#include "core/services/json_in.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vm::json_in {

namespace {

using Json = nlohmann::ordered_json;

// The open arrays and objects on a stack of their own, each finished value
// moved into its parent: nothing here recurses.
class Builder : public nlohmann::json_sax<Json> {
public:
    Builder(int max_depth, bool lenient) : max_depth_(max_depth), lenient_(lenient) {}
    // Items of the top object's array under `key` go to `take` (parse_items).
    void stream(std::string_view key, const std::function<bool(Json&&)>* take) {
        stream_key_ = key;
        take_ = take;
    }

    bool null() override { return value(Json(nullptr)); }
    bool boolean(bool v) override { return value(Json(v)); }
    bool number_integer(number_integer_t v) override { return value(Json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return value(Json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return value(Json(v)); }
    bool string(string_t& v) override { return value(Json(std::move(v))); }
    bool binary(binary_t& v) override { return value(Json::binary(std::move(v))); }

    bool start_object(std::size_t) override { return open(true); }
    bool key(string_t& k) override {
        if (skipped_ == 0) open_.back().key = std::move(k);
        return true;
    }
    bool end_object() override {
        if (skipped_ > 0) return close_skipped();
        Frame f = std::move(open_.back());
        open_.pop_back();
        Json obj = Json::object();
        auto& members = static_cast<Json::object_t::Container&>(obj.get_ref<Json::object_t&>());
        members.reserve(f.members.size());
        for (auto& [k, v] : f.members) members.emplace_back(std::move(k), std::move(v));
        return value(std::move(obj));
    }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override {
        if (skipped_ > 0) return close_skipped();
        Frame f = std::move(open_.back());
        open_.pop_back();
        Json arr = Json::array();
        arr.get_ref<Json::array_t&>() = std::move(f.items);
        return value(std::move(arr));
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

    std::optional<Json> result() { return done_ ? std::optional<Json>(std::move(root_)) : std::nullopt; }

private:
    // Objects up to this many keys look a key up by a walk over them; larger
    // ones keep a hash of their keys.
    static constexpr std::size_t WALK_KEYS = 16;

    struct Frame {
        bool object = false;
        std::string key;
        std::vector<std::pair<std::string, Json>> members;
        std::vector<Json> items;
        std::unordered_map<std::string, std::size_t> index;
    };

    bool open(bool object) {
        if (skipped_ > 0 || static_cast<int>(open_.size()) >= max_depth_) {
            ++skipped_;
            return lenient_;
        }
        open_.emplace_back().object = object;
        return true;
    }

    // The end of an array or object inside a value too deep: the value as a
    // whole stands as null.
    bool close_skipped() {
        return --skipped_ > 0 || value(Json(nullptr));
    }

    bool value(Json v) {
        if (skipped_ > 0) return true;
        if (open_.empty()) {
            root_ = std::move(v);
            done_ = true;
            return true;
        }
        Frame& f = open_.back();
        if (!f.object) {
            if (take_ && open_.size() == 2 && open_.front().object && open_.front().key == stream_key_)
                return (*take_)(std::move(v));
            f.items.push_back(std::move(v));
            return true;
        }
        if (auto at = find(f); at < f.members.size()) {
            f.members[at].second = std::move(v);  // a repeated key: last value, first place
            return true;
        }
        if (!f.index.empty() || f.members.size() == WALK_KEYS) {
            if (f.index.empty())
                for (std::size_t i = 0; i < f.members.size(); ++i) f.index.emplace(f.members[i].first, i);
            f.index.emplace(f.key, f.members.size());
        }
        f.members.emplace_back(std::move(f.key), std::move(v));
        return true;
    }

    static std::size_t find(const Frame& f) {
        if (!f.index.empty()) {
            auto it = f.index.find(f.key);
            return it == f.index.end() ? f.members.size() : it->second;
        }
        for (std::size_t i = 0; i < f.members.size(); ++i)
            if (f.members[i].first == f.key) return i;
        return f.members.size();
    }

    int max_depth_;
    bool lenient_;
    std::string_view stream_key_;
    const std::function<bool(Json&&)>* take_ = nullptr;
    std::size_t skipped_ = 0;  // levels open inside a value too deep
    std::vector<Frame> open_;
    Json root_;
    bool done_ = false;
};

std::optional<nlohmann::ordered_json> read(std::string_view text, int max_depth, bool lenient) {
    Builder b(max_depth, lenient);
    if (!Json::sax_parse(text.begin(), text.end(), &b)) return std::nullopt;
    return b.result();
}

}  // namespace

std::optional<nlohmann::ordered_json> parse(std::string_view text, int max_depth) {
    return read(text, max_depth, false);
}

std::optional<nlohmann::ordered_json> parse_lenient(std::string_view text, int max_depth) {
    return read(text, max_depth, true);
}

std::optional<nlohmann::ordered_json> parse_items(std::string_view text, std::string_view key,
                                                  const std::function<bool(Json&&)>& take, int max_depth) {
    Builder b(max_depth, false);
    b.stream(key, &take);
    if (!Json::sax_parse(text.begin(), text.end(), &b)) return std::nullopt;
    return b.result();
}

}  // namespace vm::json_in
