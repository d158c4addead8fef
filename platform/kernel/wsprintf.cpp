/*
 * Walks a format string once and turns each conversion into characters that go through a bounded
 * writer, so the caller's size and the output limit hold whatever the arguments are. The parser
 * gathers flags, width, precision and size letter, takes the next argument, and hands them to a
 * number or a text emitter, which work out their padding before they write. Characters past the
 * limit are dropped while formatting goes on. The terminating zero is written only by finish, so
 * each return path has to end with it.
 */
#include "platform/kernel/wsprintf.h"

#include <cstring>

namespace {

// The real call never produced more than 1024 characters.
constexpr std::size_t kMaxOutput = 1024;

class Output {
public:
    // One place is kept for the terminating zero: a size of 10 leaves room for 9 characters, and
    // 5000 is held to 1024. Size 0 is tested first because size - 1 would wrap to a huge value.
    Output(char* out, std::size_t size)
        : out_(out)
        , capacity_(size == 0 ? 0 : (size - 1 < kMaxOutput ? size - 1 : kMaxOutput))
    {
    }

    void put(char c)
    {
        if (length_ < capacity_)
            out_[length_++] = c;
    }
    void put(const char* text, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            put(text[i]);
    }
    void pad(char c, int count)
    {
        for (int i = 0; i < count; ++i)
            put(c);
    }
    // Expects the size given to the constructor. As length_ never passes size - 1, the zero lands
    // inside the buffer even when the text was cut.
    int finish(std::size_t size)
    {
        if (size != 0)
            out_[length_] = '\0';
        return static_cast<int>(length_);
    }

private:
    char* out_;
    std::size_t capacity_;
    std::size_t length_ = 0;
};

struct Spec {
    bool leftAlign = false;
    bool zeroPad = false;
    bool alternate = false;
    int width = 0;
    // -1 means that no precision was given. "%.s" gives 0, which prints nothing of a string.
    int precision = -1;
    bool isLong = false;
};

enum class LetterCase { Lower, Upper };

// Digits of an unsigned value in base 10 or 16, most significant first.
std::size_t toDigits(std::uint32_t value, unsigned base, LetterCase letters, char* digits)
{
    const char* set = letters == LetterCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char reversed[16];
    std::size_t count = 0;
    // Testing at the end makes zero come out as "0" and not as no digits.
    do {
        reversed[count++] = set[value % base];
        value /= base;
    } while (value != 0);
    for (std::size_t i = 0; i < count; ++i)
        digits[i] = reversed[count - 1 - i];
    return count;
}

void emitNumber(Output& out, const Spec& spec, char conversion, std::int64_t raw)
{
    bool negative = false;
    std::uint32_t magnitude = 0;
    // A plain conversion takes the low 16 bits of its argument, a long one the
    // low 32, as the 16-bit calling convention pushed them.
    if (conversion == 'd' || conversion == 'i') {
        // Without the 'l', 40000 prints as -25536, since its low 16 bits are read as signed.
        std::int32_t value = spec.isLong ? static_cast<std::int32_t>(raw) : static_cast<std::int16_t>(raw);
        negative = value < 0;
        // Negating as unsigned also works for -2147483648, whose positive value does not fit an
        // int32_t.
        magnitude = negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    } else {
        magnitude = spec.isLong ? static_cast<std::uint32_t>(raw) : static_cast<std::uint16_t>(raw);
    }

    bool hex = conversion == 'x' || conversion == 'X';
    char digits[16];
    std::size_t count = toDigits(magnitude, hex ? 16 : 10, conversion == 'X' ? LetterCase::Upper : LetterCase::Lower, digits);
    const char* prefix = "";
    if (negative)
        prefix = "-";
    else if (hex && spec.alternate && magnitude != 0)
        prefix = conversion == 'X' ? "0X" : "0x";
    // Precision is the least number of digits: "%.4d" with 42 adds two zeros. It never cuts digits
    // off.
    int precisionZeros = spec.precision > static_cast<int>(count) ? spec.precision - static_cast<int>(count) : 0;
    int length = static_cast<int>(std::strlen(prefix) + count) + precisionZeros;
    int padding = spec.width > length ? spec.width - length : 0;

    // Spaces go before the sign or prefix, zeros after it: "%6d" with -42 gives "   -42" and
    // "%06d" gives "-00042". Left alignment wins over zero padding.
    if (!spec.leftAlign && !spec.zeroPad)
        out.pad(' ', padding);
    out.put(prefix, std::strlen(prefix));
    if (!spec.leftAlign && spec.zeroPad)
        out.pad('0', padding);
    out.pad('0', precisionZeros);
    out.put(digits, count);
    if (spec.leftAlign)
        out.pad(' ', padding);
}

void emitText(Output& out, const Spec& spec, const char* text, std::size_t length)
{
    // For text the precision is an upper limit, applied before the padding is worked out: "%5.2s"
    // with "abc" gives three spaces and "ab".
    if (spec.precision >= 0 && static_cast<std::size_t>(spec.precision) < length)
        length = static_cast<std::size_t>(spec.precision);
    int padding = spec.width > static_cast<int>(length) ? spec.width - static_cast<int>(length) : 0;
    if (!spec.leftAlign)
        out.pad(spec.zeroPad ? '0' : ' ', padding);
    out.put(text, length);
    if (spec.leftAlign)
        out.pad(' ', padding);
}

// Leaves p on the first character that is not a digit, and gives 0 when there is none. Once the
// value reaches 10000 further digits are skipped but not added, so it stays at 99999 or below and
// cannot overflow.
int parseCount(const char*& p)
{
    int value = 0;
    while (*p >= '0' && *p <= '9') {
        if (value < 10000)
            value = value * 10 + (*p - '0');
        ++p;
    }
    return value;
}

} // namespace

int wvsprintfBounded(char* out, std::size_t size, LPCSTR format, std::span<const WsprintfArg> args)
{
    Output result(out, size);
    std::size_t next = 0;
    // Null once the arguments run out; the callers then use 0 or "(null)".
    auto take = [&]() -> const WsprintfArg* { return next < args.size() ? &args[next++] : nullptr; };

    for (const char* p = format; p && *p; ++p) {
        if (*p != '%') {
            result.put(*p);
            continue;
        }
        const char* start = p++;
        Spec spec;
        // Flags may come in any order and repeat. A leading zero is taken here, so "%08x" reaches
        // the width as 8 with zeroPad set.
        for (;; ++p) {
            if (*p == '-')
                spec.leftAlign = true;
            else if (*p == '0')
                spec.zeroPad = true;
            else if (*p == '#')
                spec.alternate = true;
            else
                break;
        }
        spec.width = parseCount(p);
        if (*p == '.') {
            ++p;
            spec.precision = parseCount(p);
        }
        if (*p == 'l' || *p == 'L') {
            spec.isLong = true;
            ++p;
        } else if (*p == 'h') {
            ++p;
        }

        char conversion = *p;
        switch (conversion) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X': {
            const WsprintfArg* arg = take();
            // A string given to a numeric conversion is still used up, but prints as 0.
            std::int64_t value = arg && arg->kind == WsprintfArg::Kind::Integer ? arg->integer : 0;
            emitNumber(result, spec, conversion, value);
            break;
        }
        case 'c': {
            const WsprintfArg* arg = take();
            char c = arg && arg->kind == WsprintfArg::Kind::Integer ? static_cast<char>(arg->integer) : '\0';
            // A zero character ends the output as the real call's string would.
            if (c == '\0')
                return result.finish(size);
            emitText(result, spec, &c, 1);
            break;
        }
        case 's': {
            const WsprintfArg* arg = take();
            const char* text = arg && arg->kind == WsprintfArg::Kind::String && arg->string ? arg->string : "(null)";
            emitText(result, spec, text, std::strlen(text));
            break;
        }
        case '\0':
            // A format that ends inside a conversion is copied as it stands.
            result.put(start, static_cast<std::size_t>(p - start));
            return result.finish(size);
        default:
            // "%%" and unknown conversions give the character itself.
            result.put(conversion);
            break;
        }
    }
    return result.finish(size);
}
