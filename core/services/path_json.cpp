#include "core/services/path_json.h"

#include "core/geom/utf8.h"

namespace vm::path_json {

namespace {

constexpr std::string_view HEX = "0123456789abcdef";

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> from_hex(std::string_view h) {
    if (h.empty() || h.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(h.size() / 2);
    for (std::size_t i = 0; i < h.size(); i += 2) {
        const int a = hex_digit(h[i]);
        const int b = hex_digit(h[i + 1]);
        if (a < 0 || b < 0 || (a == 0 && b == 0)) return std::nullopt;
        out += static_cast<char>(a * 16 + b);
    }
    return out;
}

// Every byte that does not begin a valid sequence becomes U+FFFD.
std::string shown(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t from = i;
        utf8::decode(s, i);
        const std::string_view piece = s.substr(from, i - from);
        if (utf8::is_valid(piece))
            out.append(piece);
        else
            utf8::append(out, 0xFFFD);
    }
    return out;
}

}  // namespace

void put(nlohmann::ordered_json& obj, const std::string& key, const std::optional<std::string>& path) {
    const std::string bytes_key = key + std::string(BYTES_SUFFIX);
    obj.erase(bytes_key);
    if (!path) {
        obj[key] = nullptr;
        return;
    }
    if (utf8::is_valid(*path)) {
        obj[key] = *path;
        return;
    }
    obj[key] = shown(*path);
    std::string hex;
    hex.reserve(path->size() * 2);
    for (const char c : *path) {
        const auto b = static_cast<unsigned char>(c);
        hex += HEX[b >> 4];
        hex += HEX[b & 0xF];
    }
    obj[bytes_key] = std::move(hex);
}

std::optional<std::string> get(const nlohmann::ordered_json& obj, const std::string& key) {
    if (!obj.is_object()) return std::nullopt;
    if (const auto b = obj.find(key + std::string(BYTES_SUFFIX)); b != obj.end() && b->is_string())
        if (auto bytes = from_hex(b->get_ref<const std::string&>())) return bytes;
    const auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace vm::path_json
