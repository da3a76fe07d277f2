// [name] references in script text and the evaluation of numeric arguments.
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

#include "script/interpreter.h"
#include "script/world_lookup.h"
#include "world/text.h"

namespace tessaly {

// Up to 15 significant digits in %g style: 2.5 gives "2.5" and 3.0 gives "3". Zero, negative zero
// included, is always "0".
std::string formatFloat(double value) {
    if (value == 0.0) return "0";  // no "-0"
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

namespace {

// The time fields come from the C library; the date fields come from the engine's own count from
// 2001.
struct LocalDate {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Days from 1970-01-01 of a proleptic Gregorian date.
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // January and February count in the previous year, so the leap day ends the year being
    // counted.
    y -= m <= 2;
    // Floor division into 400-year eras of 146097 days, correct for negative years too.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The date counted from 1 January 2001 with every fourth year a leap year, as the
// engine has always done; all zero before 2001.
void countDateFrom2001(long long days, LocalDate& date) {
    if (days < 0) {
        date.year = date.month = date.day = 0;
        return;
    }
    static constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A four-year cycle has 1461 days: three years of 365 and a fourth of 366.
    const long long cycle = days / 1461;
    long long rest = days % 1461;
    // The cap keeps the last day of the leap year in that year: days 1460 gives 4, capped to 3,
    // which leaves rest 365, so 31 December 2004. Days 365 gives 1 January 2002.
    int yearInCycle = static_cast<int>(std::min<long long>(rest / 365, 3));
    rest -= yearInCycle * 365LL;
    date.year = static_cast<int>(2001 + cycle * 4 + yearInCycle);
    const bool leap = yearInCycle == 3;
    int month = 1;
    // rest ends as the 0-based day within the month found.
    for (int m = 0; m < 12; ++m) {
        const int length = kMonthDays[m] + (m == 1 && leap ? 1 : 0);
        if (rest < length) break;
        rest -= length;
        ++month;
    }
    date.month = month;
    date.day = static_cast<int>(rest) + 1;
}

LocalDate localDate(const Engine& engine) {
    // The services hook supplies the time when it is set, else the C clock; a non-finite time
    // counts as 0.
    double now = engine.services.localTime ? engine.services.localTime() : static_cast<double>(std::time(nullptr));
    if (!std::isfinite(now)) now = 0;
    const auto seconds = static_cast<std::time_t>(roundHalfEven(now));  // whole seconds first
    std::tm tm{};
    localtime_r(&seconds, &tm);
    LocalDate date;
    date.hour = tm.tm_hour;
    date.minute = tm.tm_min;
    date.second = tm.tm_sec;
    // The day count from 1 January 2001 is exact Gregorian and is then recounted with the
    // four-year rule. The two agree from 2001 to February 2100. Before 2001 the date is all zero
    // while the time fields are still filled.
    const long long days = daysFromCivil(tm.tm_year + 1900LL, static_cast<unsigned>(tm.tm_mon + 1),
                                         static_cast<unsigned>(tm.tm_mday)) -
                           daysFromCivil(2001, 1, 1);
    countDateFrom2001(days, date);
    return date;
}

std::string characterAxis(const Engine& engine, std::string_view name, bool xAxis) {
    const int index = engine.characters.find(name);
    // An unknown character gives empty text, so resolve then consults the variable table.
    if (index < 1) return {};
    const Rroomchar& c = engine.characters[index];
    const double value = xAxis ? double(c.x) - double(c.remainderX) : double(c.y) - double(c.remainderY);
    return std::to_string(roundHalfEven(value));
}

std::string focusAxis(const Engine& engine, bool xAxis) {
    // The quoted literal "none" marks that no character has focus; the coordinate then reads 0.
    if (engine.focusChar == "\"none\"") return "0";
    return characterAxis(engine, engine.focusChar, xAxis);
}

std::string characterZoom(const Engine& engine, std::string_view name) {
    const int index = engine.characters.find(name);
    if (index < 1) return {};
    return formatFloat(engine.characters[index].perspectiveScale);
}

// Room objects of that name, the first in each named room; the last room wins.
const Rroomobj* lastRoomObject(const Engine& engine, std::string_view name) {
    const Rroomobj* found = nullptr;
    forEachRoomObject(engine, name, [&](const Rroomobj& object) { found = &object; });
    return found;
}

std::string roomScroll(const Engine& engine, bool xAxis) {
    // Scroll is reported in thirty-seconds of the game width: width 640 gives cell 20, and scroll
    // 100 gives 5. A width under 32 or an invalid room gives "0".
    const int cell = engine.gameWidth / 32;
    if (cell == 0 || !engine.rooms.valid(engine.currentRoom)) return "0";
    const Rroom& room = engine.rooms[engine.currentRoom];
    return std::to_string((xAxis ? room.scrollX : room.scrollY) / cell);
}

std::string currentRoomTitle(const Engine& engine) {
    if (!engine.rooms.valid(engine.currentRoom)) return {};
    std::string name = engine.rooms[engine.currentRoom].name;
    // Only an ASCII lowercase first letter is capitalized.
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 32);
    return name;
}

// The values that are not variables; empty when the name is none of them or its
// value is empty (the variable table then decides).
std::string builtinValue(const Engine& engine, std::string_view name, bool withObjectStates) {
    const auto suffix = [&](std::string_view prefix) { return name.substr(prefix.size()); };
    if (name == "mousex") return std::to_string(engine.sim.mousePosition.x);
    if (name == "mousey") return std::to_string(engine.sim.mousePosition.y);
    if (name == "charx") return focusAxis(engine, true);
    if (name == "chary") return focusAxis(engine, false);
    if (startsWith(name, "charx:")) return characterAxis(engine, suffix("charx:"), true);
    if (startsWith(name, "chary:")) return characterAxis(engine, suffix("chary:"), false);
    // In once mode "obj:" names are not read here and fall through to the variable table.
    if (withObjectStates && startsWith(name, "obj:")) {
        const Rroomobj* object = lastRoomObject(engine, suffix("obj:"));
        return object ? std::to_string(object->state) : std::string();
    }
    if (startsWith(name, "objx:") || startsWith(name, "objy:")) {
        // Both prefixes are five characters long, so one cut serves both; name[3] is the 'x' or
        // 'y' that picks the coordinate.
        const Rroomobj* object = lastRoomObject(engine, suffix("objx:"));
        if (!object) return {};
        return std::to_string(roundHalfEven(name[3] == 'x' ? object->x : object->y));
    }
    if (name == "charzoom") return engine.focusChar == "\"none\"" ? "0" : characterZoom(engine, engine.focusChar);
    if (startsWith(name, "charzoom:")) return characterZoom(engine, suffix("charzoom:"));
    if (name == "hour" || name == "minute" || name == "second" || name == "year" || name == "month" ||
        name == "day") {
        // The clock is read on each request for any date or time name.
        const LocalDate date = localDate(engine);
        const int value = name == "hour"     ? date.hour
                          : name == "minute" ? date.minute
                          : name == "second" ? date.second
                          : name == "year"   ? date.year
                          : name == "month"  ? date.month
                                             : date.day;
        return std::to_string(value);
    }
    if (name == "leftbracket") return "(";
    if (name == "rightbracket") return ")";
    if (name == "actiontext") return engine.script.actionText;
    if (name == "currentroom") return currentRoomTitle(engine);
    if (name == "roomx") return roomScroll(engine, true);
    if (name == "roomy") return roomScroll(engine, false);
    return {};
}

enum class Mode { normal, floating, once };

std::string resolve(const Engine& engine, const std::string& name, Mode mode) {
    // "empty" gives empty text before any builtin or variable is consulted.
    if (name == "empty") return {};
    // A builtin shadows a variable of the same name unless the builtin's value is empty.
    std::string value = builtinValue(engine, name, mode != Mode::once);
    if (!value.empty()) return value;
    const int slot = engine.numbers.find(name);
    if (slot >= 1) {
        const Rgameint& variable = engine.numbers[slot];
        // A flagged variable gives its text. Otherwise floating mode formats floatValue and the
        // other modes give the integer value.
        if (variable.flag) return variable.text;
        return mode == Mode::floating ? formatFloat(variable.floatValue) : std::to_string(variable.value);
    }
    // Unknown names give "0" in normal and floating mode. In once mode, and for actiontext and
    // currentroom when their builtin value was empty, they give empty text.
    if (mode == Mode::once || name == "actiontext" || name == "currentroom") return {};
    return "0";
}

}  // namespace

std::string substitute(Engine& engine, std::string_view text, bool floatMode) {
    const bool beganWithBracket = !text.empty() && text.front() == '[';
    const Mode mode = floatMode ? Mode::floating : Mode::normal;
    std::string out;
    out.reserve(text.size());
    std::string name;
    // nestedOpen is set while an inner "[" waits for its "]", and nestingSeen once the name
    // contains one; text after a "[" that is never closed is dropped.
    bool inReference = false, nestedOpen = false, nestingSeen = false;
    for (char ch : text) {
        if (!inReference) {
            if (ch == '[') {
                inReference = true;
                name.clear();
            } else {
                out += ch;
            }
            continue;
        }
        // An inner reference stays in the name and is resolved once the outer "]" arrives.
        // Example: "[v[i]]" with i = 2 gives the name "v[i]", substituteOnce turns it into "v2",
        // and v2's value is output.
        if (ch == '[') {
            nestedOpen = nestingSeen = true;
            name += ch;
        } else if (ch == ']' && nestedOpen) {
            nestedOpen = false;
            name += ch;
        } else if (ch == ']') {
            inReference = false;
            lowerInPlace(name);
            if (nestingSeen) name = substituteOnce(engine, name);
            out += resolve(engine, name, mode);
        } else {
            name += ch;
        }
    }
    // A leading minus from a substituted value becomes '~'. evaluateNumber turns it back into '-'
    // after its leading-operator check, so "[x]" with x = -5 reads as -5, not as the last value
    // minus 5.
    if (beganWithBracket && !out.empty() && out.front() == '-') out.front() = '~';
    return out;
}

// A single pass without nesting, in once mode. Names found nowhere, and "obj:" names that no
// variable matches, give empty text; a "[" that is never closed drops the rest.
std::string substituteOnce(Engine& engine, std::string_view text) {
    std::string out;
    std::string name;
    bool inReference = false;
    for (char ch : text) {
        if (!inReference) {
            if (ch == '[') {
                inReference = true;
                name.clear();
            } else {
                out += ch;
            }
        } else if (ch == ']') {
            inReference = false;
            lowerInPlace(name);
            out += resolve(engine, name, Mode::once);
        } else {
            name += ch;
        }
    }
    return out;
}

namespace {

// ':' is division rounded to a whole number.
bool isOperator(char c) { return c == '+' || c == '-' || c == '*' || c == '/' || c == ':'; }

// An empty operand counts as 0, so "5*" gives 0.
double readNumber(std::string_view text) { return text.empty() ? 0.0 : toFraction(text); }

double combine(double a, char op, double b) {
    switch (op) {
        case '*': return a * b;
        case '/': return a / b;
        case ':': {
            const double q = a / b;
            // 7:2 gives 4 and 5:2 gives 2. Infinite and NaN quotients pass through unrounded to
            // the range check.
            return std::isfinite(q) ? std::nearbyint(q) : q;  // halves to even
        }
        case '+': return a + b;
        default: return a - b;
    }
}

bool bindsTight(char op) { return op == '*' || op == '/' || op == ':'; }

// Folds the numbers and operators of an expression in one pass: products fold into the
// current term, each sum operator folds the finished term into the sum, both from left to
// right. The result is that of two passes over the whole expression, in linear time.
class Folder {
public:
    // Example "3*-2+4": number 3 sets term 3; "*" waits; number -2 makes term -6; "+" closes it
    // into sum -6; number 4 starts term 4; result gives -2.
    void number(double value) { term_ = termOp_ ? combine(term_, termOp_, value) : value; }
    void op(char op) {
        if (bindsTight(op)) {
            termOp_ = op;
            return;
        }
        closeTerm();
        sumOp_ = op;
    }
    double result() {
        closeTerm();
        return sum_;
    }

private:
    void closeTerm() {
        // The first term closed becomes the sum itself, since no sum operator has been seen yet.
        sum_ = sumOp_ ? combine(sum_, sumOp_, term_) : term_;
        termOp_ = 0;
    }
    double sum_ = 0, term_ = 0;
    char sumOp_ = 0, termOp_ = 0;
};

// Reads "3*-2+4" as numbers and the operators between them; an operator directly after
// another one belongs to the following number.
double evaluateExpression(std::string_view t) {
    Folder folder;
    size_t start = 0;
    // Scanning from index 1 keeps a leading sign with the first number.
    for (size_t i = 1; i < t.size(); ++i) {
        if (isOperator(t[i]) && !isOperator(t[i - 1])) {
            folder.number(readNumber(t.substr(start, i - start)));
            folder.op(t[i]);
            start = i + 1;
        }
    }
    folder.number(readNumber(t.substr(start)));
    return folder.result();
}

}  // namespace

std::string evaluateNumber(Engine& engine, std::string_view text) {
    // References are replaced in floating mode, so variables give their fractional values.
    std::string t = substitute(engine, text, true);
    std::erase(t, ' ');
    if (t.empty()) return "0";
    // An expression that starts with an operator continues from the last value: lastValue 10 and
    // "+5" read as "10+5".
    if (isOperator(t.front())) t = formatFloat(engine.script.lastValue) + t;
    std::string prefix;
    // A leading '<' or '>' is set aside and put back in front of the result text.
    if (t.front() == '<' || t.front() == '>') {
        prefix = t.substr(0, 1);
        t.erase(0, 1);
    }
    if (!t.empty() && t.front() == '~') t.front() = '-';

    const double value = evaluateExpression(t);
    // Past the integer range (a division by zero included) the conversion fails.
    if (!std::isfinite(value) || std::fabs(value) > 2147483647.0) throw ConversionError(integerError(formatFloat(value)));
    // exprResult keeps three decimals: for 2.5 it stays 2.5, while the returned text is "2".
    engine.script.exprResult = static_cast<double>(roundHalfEven(value * 1000.0)) / 1000.0;
    return prefix + std::to_string(roundHalfEven(value));
}

int evaluateInt(Engine& engine, std::string_view text) {
    return toInt(evaluateNumber(engine, text));
}

}  // namespace tessaly
