#include <algorithm>
#include <cstdint>

#include "Korvane.Cli/http/Decimal.h"
#include "Korvane.Cli/http/KorvaneHttpClient.h"

// Query strings and the service's paging protocol: the request names a page by "PageIndex"
// (from 1) and "PageSize"; the response describes the paging in "x-page-*" headers.
namespace Korvane::Cli::Http {

namespace {

constexpr int MaxPageSize = 100;
// Pages are read with the nesting limit of common JSON readers.
constexpr int MaxPageDepth = 64;

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

void AppendPercentEncoded(std::string& out, std::string_view text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    for (const unsigned char c : text) {
        if (IsUnreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 0x0F];
        }
    }
}

// A header value that is a JSON integer goes in as a number; anything else as a string, so
// that a malformed or crafted header can neither break the document nor add members to it.
void AppendHeaderValue(std::string& out, std::string_view value) {
    if (Json::IsIntegerText(value) && Json::IsNumberText(value))
        out += value;
    else
        Json::WriteString(out, value);
}

}  // namespace

std::string KorvaneHttpClient::EscapeDataString(std::string_view text) {
    std::string out;
    AppendPercentEncoded(out, text);
    return out;
}

std::string KorvaneHttpClient::BuildQuery(const QueryPairs& pairs) {
    std::string query;
    for (const auto& [key, value] : pairs) {
        if (!value) continue;
        query += query.empty() ? '?' : '&';
        AppendPercentEncoded(query, key);
        query += '=';
        AppendPercentEncoded(query, *value);
    }
    return query;
}

std::optional<std::string> KorvaneHttpClient::BuildPaginationJson(const HttpHeaders& headers) {
    if (!FirstHeader(headers, "x-record-count")) return std::nullopt;
    static constexpr std::pair<std::string_view, std::string_view> Members[] = {
        {"pageIndex", "x-page-index"},
        {"pageSize", "x-page-size"},
        {"pageCount", "x-page-count"},
        {"recordCount", "x-record-count"}};
    std::string object = "{";
    for (const auto& [member, header] : Members) {
        const auto value = FirstHeader(headers, header);
        if (!value) continue;
        if (object.size() > 1) object += ',';
        Json::WriteString(object, member);
        object += ':';
        AppendHeaderValue(object, *value);
    }
    if (FirstHeader(headers, "x-page-next")) object += ",\"hasNext\":true";
    object += '}';
    return object;
}

std::string KorvaneHttpClient::GetPagedAsync(std::string_view path) {
    Response response = Send("GET", path, nullptr);
    const auto pagination = BuildPaginationJson(response.headers);
    std::string body = ReadResponseAsync(std::move(response));
    if (!pagination) return body;
    return "{\"pagination\":" + *pagination + ",\"items\":" + body + "}";
}

std::string KorvaneHttpClient::GetAllPagesAsync(std::string_view path, std::optional<int> limit,
                                                int firstPage) {
    const char separator = path.find('?') == std::string_view::npos ? '?' : '&';
    const int pageSize = limit ? std::min(*limit, MaxPageSize) : MaxPageSize;
    const std::size_t wanted = limit ? static_cast<std::size_t>(std::max(*limit, 0)) : 0;
    // The items of every page are spliced into one array as written, without building them.
    std::string result = "[";
    std::size_t count = 0;
    std::size_t received = 0;
    for (std::int64_t pageIndex = firstPage;; ++pageIndex) {
        const std::string pagePath = std::string(path) + separator + "PageIndex=" + Decimal(pageIndex) +
                                     "&PageSize=" + Decimal(pageSize);
        Response response = Send("GET", pagePath, nullptr);
        received += response.body.size();
        if (received > maxResponseBytes_) ThrowTooLarge();
        const bool hasNext = FirstHeader(response.headers, "x-page-next").has_value();
        const std::string page = ReadResponseAsync(std::move(response));
        const auto items = Json::ArrayItems(page, MaxPageDepth);
        if (!items) throw Json::ParseError("Invalid JSON: a page of the list is not an array.");
        for (const std::string_view item : *items) {
            if (limit && count == wanted) break;
            if (count++ > 0) result += ',';
            result += item;
        }
        if ((limit && count == wanted) || !hasNext) break;
        // A service that keeps announcing a next page must not keep the fetch going for ever:
        // an empty page ends it.
        if (items->empty()) break;
    }
    result += ']';
    return result;
}

}  // namespace Korvane::Cli::Http
