#include <algorithm>
#include <cstdint>
#include <new>
#include <string>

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

// The pages the service announces after `pageIndex` ("x-page-count"), or 0 when it does not.
std::size_t PagesAfter(const HttpHeaders& headers, std::int64_t pageIndex) {
    const auto pageCount = CountHeader(headers, "x-page-count");
    if (!pageCount || pageIndex < 0 || *pageCount <= static_cast<std::uint64_t>(pageIndex)) return 0;
    // Far beyond what a list within the size limit can have.
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(*pageCount - static_cast<std::uint64_t>(pageIndex), std::uint64_t{1} << 31));
}

// Room in the list for `more` items half as large again as those it holds (later items tend
// to be longer: their numbers have more digits), so that it grows in place instead of being
// copied as it doubles. Room that falls short costs a copy of the whole list when it is
// largest; room to spare costs only address space, since memory that no item fills is never
// mapped in. The room comes from what the service announces, so it is capped by the size
// limit and only a hint.
void ReserveForMore(JoinedList& list, std::size_t more, std::size_t maxBytes) {
    const std::size_t items = list.Size();
    const std::size_t held = list.TextSize();
    if (items == 0 || more == 0 || held >= maxBytes) return;
    const std::size_t itemBytes = held * 3 / 2 / items + 1;  // with its comma
    const std::size_t room = more > (maxBytes - held) / itemBytes ? maxBytes : held + more * itemBytes;
    list.Reserve(room + 1);  // and the closing bracket
}

}  // namespace

void JoinedList::Append(std::string_view item) {
    if (!bounds_.empty()) text_ += ',';
    bounds_.emplace_back(text_.size(), item.size());
    text_ += item;
}

void JoinedList::Reserve(std::size_t bytes) {
    // Room that cannot be had is done without.
    try {
        text_.reserve(bytes);
    } catch (const std::bad_alloc&) {
    }
}

std::vector<std::string_view> JoinedList::Items() const {
    std::vector<std::string_view> items;
    items.reserve(bounds_.size());
    for (const auto& [offset, length] : bounds_)
        items.push_back(std::string_view(text_).substr(offset, length));
    return items;
}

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
    // The items are received in place behind the start of what wraps them, so that a large list
    // is neither moved nor held twice.
    Response response = Send("GET", path, nullptr, nullptr, true);
    const bool wrapped = response.bodyStart > 0;
    std::string text = ReadResponseAsync(std::move(response));
    if (wrapped) text += '}';
    return text;
}

JoinedList KorvaneHttpClient::GetAllPagesAsync(std::string_view path, std::optional<int> limit,
                                               int firstPage) {
    const char separator = path.find('?') == std::string_view::npos ? '?' : '&';
    const int pageSize = limit ? std::min(*limit, MaxPageSize) : MaxPageSize;
    const std::size_t wanted = limit ? static_cast<std::size_t>(std::max(*limit, 0)) : 0;
    // A page's address differs from the next one's only in its index: the rest is resolved
    // once. (A path that does not resolve is left to fail as any request's path does.)
    const std::string pathStart = std::string(path) + separator + "PageIndex=";
    const std::string pageSizeQuery = "&PageSize=" + std::to_string(pageSize);
    const std::optional<std::string> urlStart = TryResolveUrl(pathStart);
    // The items of every page are spliced into one array as written, without building them.
    JoinedList result;
    std::size_t received = 0;
    for (std::int64_t pageIndex = firstPage;; ++pageIndex) {
        const std::string pageQuery = std::to_string(pageIndex) + pageSizeQuery;
        const std::string url = urlStart ? *urlStart + pageQuery : std::string();
        Response response = Send("GET", pathStart + pageQuery, nullptr, urlStart ? &url : nullptr);
        received += response.body.size();
        if (received > maxResponseBytes_) ThrowTooLarge();
        const bool hasNext = FirstHeader(response.headers, "x-page-next").has_value();
        const std::size_t pagesAfter = pageIndex == firstPage ? PagesAfter(response.headers, pageIndex) : 0;
        const std::string page = ReadResponseAsync(std::move(response));
        const auto items = Json::ArrayItems(page, MaxPageDepth, Json::Utf8::AlreadyValid);
        if (!items) throw Json::ParseError("Invalid JSON: a page of the list is not an array.");
        for (const std::string_view item : *items) {
            if (limit && result.Size() == wanted) break;
            result.Append(item);
        }
        if ((limit && result.Size() == wanted) || !hasNext) break;
        // A service that keeps announcing a next page must not keep the fetch going for ever:
        // an empty page ends it.
        if (items->empty()) break;
        if (pageIndex == firstPage) {
            const std::size_t itemsAfter = pagesAfter * items->size();
            ReserveForMore(result, limit ? std::min(wanted - result.Size(), itemsAfter) : itemsAfter,
                           maxResponseBytes_);
        }
    }
    result.Close();
    return result;
}

}  // namespace Korvane::Cli::Http
