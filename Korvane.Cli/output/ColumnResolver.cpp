/*
 * Turns the values that dot paths find in JSON items into the text of table cells, and derives
 * headers and default columns from names. A ColumnPath splits its path once and decides by its
 * last segment whether strings may be dates and numbers may be amounts. ItemColumns finds the
 * values of a whole set of paths, in a parsed tree or in one walk over a JsonView, and reuses its
 * buffers from item to item. The formatting functions then return views into the value, a literal
 * or a scratch string of the caller. Text that does not parse as a date, or a number too large for
 * a decimal, is shown as it stands.
 */
#include "Korvane.Cli/output/ColumnResolver.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <optional>
#include <utility>

#include "Korvane.Cli/platform/LocalTime.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Output {

namespace Unicode = Platform::Unicode;

namespace {

// Finds a hint anywhere in the name, with regard to case. ColumnPath lower-cases its segment
// first; FormatString and FormatNumber pass on the name they are given.
template <std::size_t N>
bool HasHint(std::string_view hintName, const std::array<std::string_view, N>& hints) {
    for (std::string_view hint : hints)
        if (hintName.find(hint) != std::string_view::npos) return true;
    return false;
}

// For "family.label" this is "label"; a path without a dot is its own last segment.
std::string_view LastSegment(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    return dot == std::string_view::npos ? path : path.substr(dot + 1);
}

// ---- dates -------------------------------------------------------------------------------

struct DateTime {
    // The time parts stay 0 for a date without a time, which is then shown as 00:00 when times are
    // on.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::optional<int> offsetMinutes;  // set when the text names a zone
};

// Reads between `minDigits` and `maxDigits` decimal digits at `pos`.
std::optional<int> ReadNumber(std::string_view text, std::size_t& pos, std::size_t minDigits,
                              std::size_t maxDigits) {
    // Stops after maxDigits even if more digits follow; the caller's next check then fails on the
    // extra digit.
    std::size_t end = pos;
    while (end < text.size() && end - pos < maxDigits && text[end] >= '0' && text[end] <= '9') ++end;
    // Leaves pos where it was, so a failed read consumes nothing.
    if (end - pos < minDigits) return std::nullopt;
    int value = 0;
    // A run too long for an int leaves value at 0 and still counts as read. That matters only for
    // fractions of a second, the one read without an upper limit, whose value is not used.
    std::from_chars(text.data() + pos, text.data() + end, value);
    pos = end;
    return value;
}

// Moves on only when the character matches, so that calls can be chained with || to try
// alternatives.
bool Accept(std::string_view text, std::size_t& pos, char c) {
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// 2000 is a leap year and 1900 is not.
bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table.
int DaysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// ISO 8601: yyyy-M-d, optionally followed by 'T' or a blank and H:mm[:ss[.fraction]], then
// optionally 'Z' or an offset (+HH, +HH:mm, +HHmm). Surrounding white space is allowed.
std::optional<DateTime> ParseDateTime(std::string_view text) {
    text = Unicode::Trim(text);
    DateTime dt;
    std::size_t pos = 0;
    const auto year = ReadNumber(text, pos, 4, 4);
    if (!year || !Accept(text, pos, '-')) return std::nullopt;
    const auto month = ReadNumber(text, pos, 1, 2);
    if (!month || !Accept(text, pos, '-')) return std::nullopt;
    const auto day = ReadNumber(text, pos, 1, 2);
    // The order counts: the month is known to be in range before DaysInMonth uses it. 2023-02-29
    // is turned down here.
    if (!day || *year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month))
        return std::nullopt;
    dt.year = *year, dt.month = *month, dt.day = *day;
    // A plain date has no offset and so is never moved to another day by the local time zone.
    if (pos == text.size()) return dt;

    if (!Accept(text, pos, 'T') && !Accept(text, pos, 't') && !Accept(text, pos, ' ')) return std::nullopt;
    const auto hour = ReadNumber(text, pos, 1, 2);
    if (!hour || !Accept(text, pos, ':')) return std::nullopt;
    const auto minute = ReadNumber(text, pos, 2, 2);
    if (!minute) return std::nullopt;
    if (Accept(text, pos, ':')) {
        const auto second = ReadNumber(text, pos, 2, 2);
        if (!second || *second > 59) return std::nullopt;
        dt.second = *second;
        // The fraction needs at least one digit and is then dropped, not rounded: 12:30:45.9 stays
        // at 45 seconds.
        if (Accept(text, pos, '.') && !ReadNumber(text, pos, 1, std::string_view::npos)) return std::nullopt;
    }
    if (*hour > 23 || *minute > 59) return std::nullopt;
    dt.hour = *hour, dt.minute = *minute;
    if (pos == text.size()) return dt;

    if (Accept(text, pos, 'Z') || Accept(text, pos, 'z')) {
        dt.offsetMinutes = 0;
    } else {
        // There is a character to read, since the end of the text was handled above and a failed
        // Accept does not move. The sign is noted before it is consumed.
        const bool negative = text[pos] == '-';
        if (!Accept(text, pos, '+') && !Accept(text, pos, '-')) return std::nullopt;
        const auto hours = ReadNumber(text, pos, 2, 2);
        if (!hours) return std::nullopt;
        int minutes = 0;
        // After the hours, either a colon or any remaining text calls for two minute digits, so
        // "+02", "+02:30" and "+0230" pass while "+02:" does not.
        if (Accept(text, pos, ':') || pos < text.size()) {
            const auto read = ReadNumber(text, pos, 2, 2);
            if (!read) return std::nullopt;
            minutes = *read;
        }
        if (*hours > 14 || minutes > 59) return std::nullopt;
        // The sign covers hours and minutes alike: -05:30 becomes -330.
        dt.offsetMinutes = (negative ? -1 : 1) * (*hours * 60 + minutes);
    }
    // Anything left over rejects the whole text, so a string that merely begins with a date is not
    // reformatted.
    return pos == text.size() ? std::optional<DateTime>(dt) : std::nullopt;
}

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(int year, int month, int day) {
    // Years are counted from March, which puts the leap day at the very end of a year.
    year -= month <= 2;
    // Rounds down for negative years too, so that yearOfEra always lies between 0 and 399.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = static_cast<int>(year - era * 400);
    // Months run from March as 0 to February as 11, and the 153/5 step gives the days before each:
    // 0 for March, 31 for April, 61 for May.
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years have 146097 days, and 719468 is the day number of 1970-01-01 counted from
    // 0000-03-01, so that date gives 0.
    return era * 146097 + dayOfEra - 719468;
}

// A time with a zone is shown in the machine's local time (TZ respected).
DateTime ToLocal(const DateTime& dt) {
    // Needs offsetMinutes to be set; DateCell checks that before the call. The offset is
    // subtracted to reach UTC: 12:00+02:00 is 10:00 UTC.
    const std::int64_t utc = DaysFromCivil(dt.year, dt.month, dt.day) * 86400 + dt.hour * 3600 +
                             dt.minute * 60 + dt.second - std::int64_t{*dt.offsetMinutes} * 60;
    const std::time_t seconds = static_cast<std::time_t>(utc);
    std::tm local{};
    // If the system cannot convert the time, it is shown as written, in its own zone.
    if (!Platform::ToLocalTime(seconds, local)) return dt;
    // std::tm counts years from 1900 and months from 0. The result carries no offset, as it is
    // already local.
    return {
        local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, {}};
}

// Pads with zeros on the left and never cuts a longer number. Values are expected to be 0 or more,
// since a minus sign would end up behind the zeros.
void AppendPadded(std::string& out, int value, int width) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const int length = static_cast<int>(end - digits);
    if (length < width) out.append(static_cast<std::size_t>(width - length), '0');
    out.append(digits, end);
}

// On a machine two hours ahead of UTC, "2024-03-05T23:30:00Z" gives "2024-03-06", or "2024-03-06
// 01:30" with times on. Text that is no date comes back unchanged.
std::string DateCell(std::string_view text) {
    auto dt = ParseDateTime(text);
    if (!dt) return std::string(text);
    if (dt->offsetMinutes) dt = ToLocal(*dt);
    std::string out;
    AppendPadded(out, dt->year, 4);
    out.push_back('-');
    AppendPadded(out, dt->month, 2);
    out.push_back('-');
    AppendPadded(out, dt->day, 2);
    // A setting shared by all columns and read for each cell, so it has to be in place before the
    // first cell is formatted.
    if (ColumnResolver::ShowTime) {
        out.push_back(' ');
        AppendPadded(out, dt->hour, 2);
        out.push_back(':');
        AppendPadded(out, dt->minute, 2);
    }
    return out;
}

// ---- amounts -----------------------------------------------------------------------------

// The largest mantissa of a 96-bit decimal.
constexpr std::string_view MaxDecimal = "79228162514264337593543950335";
// The length of MaxDecimal, which lets ExceedsDecimal compare digits as text.
constexpr int MaxDecimalDigits = 29;
constexpr int MaxDecimalScale = 28;

// Tests the first `count` digits, filled up with zeros, as a whole number. Comparing strings gives
// the numeric order because both sides then have 29 characters.
bool ExceedsDecimal(const std::string& digits, int count) {
    std::string head = digits.substr(0, static_cast<std::size_t>(count));
    head.resize(static_cast<std::size_t>(count), '0');
    return count > MaxDecimalDigits || (count == MaxDecimalDigits && head > MaxDecimal);
}

// Keeps the first `keep` digits, rounding the rest away (half to even, or half away from
// zero); answers whether a carry added a digit in front.
bool RoundDigits(std::string& digits, std::size_t keep, bool halfToEven) {
    // Nothing to round; the digits are not padded either, so callers fill up with zeros
    // themselves.
    if (keep >= digits.size()) return false;
    const char first = digits[keep];
    bool up = first > '5';
    // A 5 is an exact half only if nothing but zeros follows. Keeping four digits of 12345 gives
    // 1234 with half to even, as 4 is even, and 1235 with half away from zero.
    if (first == '5') {
        const bool exactHalf = digits.find_first_not_of('0', keep + 1) == std::string::npos;
        up = !halfToEven || !exactHalf || (keep > 0 && (digits[keep - 1] - '0') % 2 == 1);
    } else if (first < '5') {
        up = false;
    }
    digits.resize(keep);
    if (!up) return false;
    // Carries from the last digit kept towards the front, turning each 9 into 0 until a smaller
    // digit takes the carry.
    for (std::size_t i = keep; i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    // All digits were 9: keeping three of 9996 gives 1000, one digit longer. The caller must then
    // move its decimal point by one.
    digits.insert(digits.begin(), '1');
    return true;
}

// The number as a decimal in "N2" form ("-1,234.57"), or none when it does not fit one.
std::optional<std::string> AmountCell(std::string_view text) {
    // The number is held as its digits and the place of the decimal point: 1234.565 becomes
    // "1234565" with point 4. It is then rounded to "123457" and written as "1,234.57".
    std::size_t pos = 0;
    const bool negative = Accept(text, pos, '-');
    std::string digits;
    std::int64_t point = 0;  // digits before the decimal point
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') digits.push_back(text[pos++]), ++point;
    if (Accept(text, pos, '.'))
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') digits.push_back(text[pos++]);
    // A zero in whatever form, such as -0 or 0e9, ends here without a sign.
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return "0.00";
    // Leading zeros go and the point moves with them, below zero if need be: 0.05 becomes "5" with
    // point -1.
    digits.erase(0, first);
    point -= static_cast<std::int64_t>(first);
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        // std::from_chars does not take a plus sign, so it is skipped first.
        Accept(text, pos, '+');
        std::int64_t exponent = 0;
        const auto error = std::from_chars(text.data() + pos, text.data() + text.size(), exponent).ec;
        // An exponent beyond any range only matters by its sign.
        constexpr std::int64_t Huge = std::int64_t{1} << 40;
        if (error == std::errc::result_out_of_range) exponent = text[pos] == '-' ? -Huge : Huge;
        // An exponent only shifts the point: 1.5e3 is "15" with point 4. The clamp keeps the sum
        // from overflowing.
        point += std::clamp(exponent, -Huge, Huge);
    }
    // The size of point is tested first, so the narrowing cast sees 29 at most. A number like 1e40
    // gives up here, before any zeros are added for it.
    if (point > MaxDecimalDigits || (point > 0 && ExceedsDecimal(digits, static_cast<int>(point))))
        return std::nullopt;
    // So small that rounding to 28 decimals leaves nothing. Returning now also keeps a huge
    // negative exponent from asking for that many zeros below.
    if (point < -MaxDecimalScale - 2) return "0.00";

    // A decimal holds at most 29 significant digits and 28 decimals: round to that first,
    // as the conversion to a decimal does, then to two decimals away from zero.
    int scale = point > 0 ? std::min<int>(MaxDecimalScale, MaxDecimalDigits - static_cast<int>(point))
                          : MaxDecimalScale;
    // From here on point is 0 or more and is the index of the first decimal: "5" with point -1
    // becomes "05" with point 0.
    if (point < 0) digits.insert(0, static_cast<std::size_t>(-point), '0'), point = 0;
    // Fills up the integer part: "15" with point 4 becomes "1500".
    if (digits.size() < static_cast<std::size_t>(point)) digits.resize(static_cast<std::size_t>(point), '0');
    // All 29 digits fit only up to MaxDecimal, so larger leading digits cost one decimal: 7.5 may
    // keep 28 decimals, 9.5 only 27.
    if (point > 0 && point + scale == MaxDecimalDigits && ExceedsDecimal(digits, MaxDecimalDigits)) --scale;
    if (RoundDigits(digits, static_cast<std::size_t>(point + scale), true)) ++point;
    // Rounding can push a number over the limit that passed the first test:
    // 79228162514264337593543950335.5 rounds up to an even last digit and no longer fits.
    if (ExceedsDecimal(digits, static_cast<int>(point))) return std::nullopt;
    // Rounding twice is not the same as rounding once: 0.004 followed by nines past the 28th
    // decimal first becomes 0.005 and then 0.01, where a single step would give 0.00.
    if (RoundDigits(digits, static_cast<std::size_t>(point + 2), false)) ++point;
    // Makes sure that two decimals exist: "5" with point 1 becomes "500".
    digits.resize(static_cast<std::size_t>(point + 2), '0');

    // Gives a number below 1 its zero before the point: "05" becomes "005", written as 0.05.
    if (point == 0) digits.insert(digits.begin(), '0'), point = 1;
    std::size_t lead = 0;
    while (lead + 1 < static_cast<std::size_t>(point) && digits[lead] == '0') ++lead;
    const std::string_view integer =
        std::string_view(digits).substr(lead, static_cast<std::size_t>(point) - lead);
    std::string out;
    // Checked after rounding, so that -0.004 is shown as 0.00 and not as -0.00.
    if (negative && digits.find_first_not_of('0') != std::string::npos) out.push_back('-');
    for (std::size_t i = 0; i < integer.size(); ++i) {
        // A comma goes wherever the digits still to come are a multiple of three: in 1234567
        // before the 2 and the 5.
        if (i > 0 && (integer.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(integer[i]);
    }
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(point), 2);
    return out;
}

// Returns either the text itself, without a copy, or a view of scratch that lasts until scratch
// changes. The text may lie in scratch: DateCell is finished with it before scratch is assigned.
std::string_view StringCell(std::string_view text, bool date, std::string& scratch) {
    if (!date) return text;
    scratch = DateCell(text);
    return scratch;
}

// A number with no amount form keeps its JSON spelling, so 1e40 is shown as 1e40. The views last
// as long as those of StringCell.
std::string_view NumberCell(std::string_view text, bool amount, std::string& scratch) {
    if (amount) {
        if (auto cell = AmountCell(text)) {
            scratch = std::move(*cell);
            return scratch;
        }
    }
    return text;
}

// Fills every part whatever the kind; FormattedCellText reads only the one that the kind calls
// for.
ColumnValue ValueOf(const Json::Value& value) {
    return {value.GetKind(), value.Text(), value.AsBool(), value.Items().size()};
}

// The text may be placed in scratch, so values in use at the same time each need a scratch of
// their own. Items are counted for arrays only.
ColumnValue ValueOf(const JsonView& value, std::string& scratch) {
    return {value.Kind(), value.Text(scratch), value.AsBool(), value.IsArray() ? value.ItemCount() : 0};
}

// The first member whose name equals the segment without regard to case.
std::optional<JsonView> FindMember(const JsonView& object, std::string_view segment) {
    std::string name;
    for (JsonView::Entries entries(object); entries.Next();)
        if (Unicode::EqualsIgnoreCase(entries.Name(name), segment)) return entries.Value();
    return std::nullopt;
}

// Beyond this many members, an item's names are compared afresh each time rather than kept, so
// that an item of countless members costs no memory per member.
constexpr std::size_t MaxCachedNames = 256;

}  // namespace

// ---- column paths ------------------------------------------------------------------------

ColumnPath::ColumnPath(std::string_view path) {
    // Makes one segment more than there are dots, so there is always a first and a last one to
    // use, even for an empty path.
    for (std::size_t start = 0;;) {
        const std::size_t dot = path.find('.', start);
        segments_.emplace_back(path.substr(start, dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    // Only the last segment decides: a hint in an earlier part of the path has no effect.
    const std::string hint = Unicode::ToLowerInvariant(segments_.back());
    date_ = HasHint(hint, ColumnResolver::DateHints);
    amount_ = HasHint(hint, ColumnResolver::AmountHints);
}

// Gives null when a name is missing or when the path would go on below something that is not an
// object; arrays are not entered. The pointer points into the item.
const Json::Value* ColumnPath::Find(const Json::Value& item) const {
    const Json::Value* current = &item;
    for (const std::string& segment : segments_) {
        if (!current->IsObject()) return nullptr;
        current = ColumnResolver::TryGetProperty(*current, segment);
        if (current == nullptr) return nullptr;
    }
    return current;
}

// ---- the columns of a list --------------------------------------------------------------

ItemColumns::ItemColumns(const std::vector<std::string>& columns)
    : paths_(columns.begin(), columns.end()),
      values_(columns.size()),
      scratch_(columns.size()),
      takenIn_(columns.size()) {}

// Both overloads return the same member vector, in the order of the columns, and the next call
// overwrites it.
const std::vector<std::optional<ColumnValue>>& ItemColumns::Find(const Json::Value& item) {
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        const Json::Value* value = paths_[i].Find(item);
        values_[i] = value == nullptr ? std::nullopt : std::optional<ColumnValue>(ValueOf(*value));
    }
    return values_;
}

const std::vector<std::optional<ColumnValue>>& ItemColumns::Find(const JsonView& item) {
    // Clears the results of the item before, so that a column this item lacks comes out as none.
    std::fill(values_.begin(), values_.end(), std::nullopt);
    if (!item.IsObject()) return values_;
    // Each column takes the first member its first segment matches, found or not below it.
    ++item_;
    // Counts the columns that have not met their member yet; at 0 the walk ends without reading
    // the rest of the item.
    std::size_t open = paths_.size();
    JsonView::Entries entries(item);
    for (std::size_t position = 0; open > 0 && entries.Next(); ++position) {
        for (const std::size_t column : Matches(position, entries)) {
            // The mark is the number of the item, so nothing has to be reset between items. It
            // also makes the first of two members with the same name win.
            if (takenIn_[column] == item_) continue;
            takenIn_[column] = item_;
            --open;
            const std::vector<std::string>& segments = paths_[column].Segments();
            // The member itself is read below, not a copy: the item's walk goes on from what that learns.
            const JsonView* value = &entries.Value();
            std::optional<JsonView> inner;
            for (std::size_t i = 1; value != nullptr && i < segments.size(); ++i) {
                // FindMember has finished reading through value before inner is replaced, which
                // matters because from the second step on value points into inner.
                inner = value->IsObject() ? FindMember(*value, segments[i]) : std::nullopt;
                value = inner ? &*inner : nullptr;
            }
            // Each column decodes into its own scratch, so that one column's text does not
            // overwrite another's.
            if (value != nullptr) values_[column] = ValueOf(*value, scratch_[column]);
        }
    }
    return values_;
}

// Works out afresh which columns the member at this position serves and stores the answer under
// its name. Positions past MaxCachedNames share one slot, so the result has to be used before the
// next call.
const std::vector<std::size_t>& ItemColumns::Rematch(std::size_t position, const JsonView::Entries& member) {
    const std::string_view rawName = member.RawName();
    NameMatch* match = &uncached_;
    if (position < names_.size()) {
        match = &names_[position];
    } else if (position < MaxCachedNames) {  // positions come in order: this is the next one
        match = &names_.emplace_back();
    }
    std::string decoded;
    const std::string_view name = member.Name(decoded);
    // Stores the name as spelled in the JSON text, whereas the columns are matched against its
    // decoded form.
    match->rawName.assign(rawName);
    match->columns.clear();
    // One member can serve several columns: "family.id" and "family.label" both start at "family".
    for (std::size_t column = 0; column < paths_.size(); ++column)
        if (Unicode::EqualsIgnoreCase(name, paths_[column].Segments().front()))
            match->columns.push_back(column);
    return match->columns;
}

// ---- resolver ----------------------------------------------------------------------------

std::string ColumnResolver::Resolve(const Json::Value& item, const ColumnPath& path) {
    const Json::Value* value = path.Find(item);
    return value == nullptr ? std::string() : Format(*value, path);
}

// Takes the first match in member order. The pointer points into the object and is valid no longer
// than that.
const Json::Value* ColumnResolver::TryGetProperty(const Json::Value& object, std::string_view segment) {
    for (const auto& [name, value] : object.Members())
        if (Unicode::EqualsIgnoreCase(name, segment)) return &value;
    return nullptr;
}

// "family.unitPrice" becomes "Unit Price". A blank goes only between a lower-case and an
// upper-case ASCII letter, so "customerID" becomes "Customer ID".
std::string ColumnResolver::Header(std::string_view path) {
    const std::string_view segment = LastSegment(path);
    std::string header;
    header.reserve(segment.size() + 4);
    for (std::size_t i = 0; i < segment.size(); ++i) {
        const char c = segment[i];
        if (i > 0 && c >= 'A' && c <= 'Z' && segment[i - 1] >= 'a' && segment[i - 1] <= 'z')
            header.push_back(' ');
        header.push_back(c);
    }
    if (header.empty()) return header;
    std::size_t firstEnd = 0;
    // Finds where the first character ends, as it may take several bytes, so that it is
    // upper-cased as a whole.
    Unicode::DecodeUtf8(header, firstEnd);
    return Unicode::ToUpperInvariant(std::string_view(header).substr(0, firstEnd)) + header.substr(firstEnd);
}

std::string ColumnResolver::Format(const Json::Value& value, const ColumnPath& path) {
    std::string scratch;
    // Copied into a string because the view may point into the local scratch.
    return std::string(CellText(ValueOf(value), path, scratch));
}

// The view points to a literal, to the value's text or to scratch, so both arguments must outlive
// its use. An array of three gives "3 items", and null gives an empty cell.
std::string_view ColumnResolver::FormattedCellText(const ColumnValue& value, const ColumnPath& path,
                                                   std::string& scratch) {
    switch (value.kind) {
        case Json::Kind::Object:
            return "{\u2026}";
        case Json::Kind::Array: {
            char digits[24];
            scratch.assign(digits, std::to_chars(digits, digits + sizeof digits, value.itemCount).ptr);
            scratch.append(" items");
            return scratch;
        }
        case Json::Kind::String:
            return StringCell(value.text, path.IsDate(), scratch);
        case Json::Kind::Number:
            return NumberCell(value.text, path.IsAmount(), scratch);
        case Json::Kind::Boolean:
            return value.truth ? "true" : "false";
        case Json::Kind::Null:
            break;
    }
    return {};
}

std::string ColumnResolver::FormatString(std::string_view text, std::string_view hintName) {
    std::string scratch;
    return std::string(StringCell(text, HasHint(hintName, DateHints), scratch));
}

std::string ColumnResolver::FormatNumber(std::string_view numberText, std::string_view hintName) {
    std::string scratch;
    return std::string(NumberCell(numberText, HasHint(hintName, AmountHints), scratch));
}

// Takes the top-level members that hold neither an object nor an array, in their order in the
// item; null values count. An item that is not an object gives no columns.
std::vector<std::string> ColumnResolver::AutoColumns(const Json::Value& item) {
    std::vector<std::string> columns;
    if (!item.IsObject()) return columns;
    for (const auto& [name, value] : item.Members())
        if (!value.IsObject() && !value.IsArray()) columns.push_back(name);
    return columns;
}

}  // namespace Korvane::Cli::Output
