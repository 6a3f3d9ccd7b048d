/*
 * Implements the dynamic Value. Each Value that holds a payload owns one ConcreteValueHolder<T>,
 * for one of six stored C++ types. Value's methods deal with NIL themselves, and with DATE and
 * DATA, which have no holder, and forward everything else to the holder. Inside the holder, `if
 * constexpr` on T picks the behaviour at compile time, and any operation that does not fit T
 * throws "incorrect type". Text is turned into numbers through strto* wrappers that throw like
 * std::sto*, and a thread-local flag set by StrictNumbers makes them stricter. Assignment and move
 * leave the shared Value::null untouched, so it stays NIL.
 */
#include "core/Value.h"

#include <cerrno>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace vorn {

// constinit forces the constexpr default constructor to run at compile time, so null is already
// NIL before any dynamic initializer in another file can hand it out.
constinit Value Value::null;

namespace {

// One flag per thread: a StrictNumbers object on one thread never changes how another thread
// parses. Each object saves and restores the old value, so nested scopes unwind correctly.
thread_local bool strictNumbers = false;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

[[noreturn]] void incorrectType() {
    throw std::runtime_error("incorrect type");
}

// The strto* family with the exceptions of std::stoi and its siblings:
// nothing parsed throws std::invalid_argument(name), ERANGE throws
// std::out_of_range(name). Trailing text is ignored, except under
// StrictNumbers.
template <typename Result, typename Parse>
Result parseNumber(const std::string& text, Parse parse, const char* name) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // errno is saved and put back, so the caller's errno survives the parse and an older ERANGE is
    // not mistaken for this one.
    const int saved = errno;
    errno = 0;
    const Result result = parse(begin, &end);
    const int error = errno;
    errno = saved;
    // Nothing consumed, as with "" or "abc", means no number at all. In lenient mode "2px" gives
    // 2. Under StrictNumbers the 'p' is neither a blank nor the end, so it throws.
    if (end == begin) throw std::invalid_argument(name);
    if (error == ERANGE) throw std::out_of_range(name);
    if (strictNumbers) {
        // The text may hold a NUL of its own: everything up to its size counts.
        const char* last = begin + text.size();
        while (end < last && isBlank(*end)) ++end;
        if (end != last) throw std::invalid_argument(name);
    }
    return result;
}

float parseFloat(const std::string& text) {
    return parseNumber<float>(text, [](const char* s, char** e) { return std::strtof(s, e); }, "stof");
}

double parseDouble(const std::string& text) {
    return parseNumber<double>(text, [](const char* s, char** e) { return std::strtod(s, e); }, "stod");
}

long long parseLongLong(const std::string& text, const char* name) {
    // Base 10 only: lenient "0x10" reads as 0, and strict mode throws at the 'x'.
    return parseNumber<long long>(text, [](const char* s, char** e) { return std::strtoll(s, e, 10); }, name);
}

std::int32_t parseInt32(const std::string& text, const char* name) {
    // Parsing at 64 bits and then checking the range makes "3000000000" throw out_of_range(name)
    // instead of wrapping to a negative 32-bit value.
    const long long value = parseLongLong(text, name);
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        throw std::out_of_range(name);
    }
    return static_cast<std::int32_t>(value);
}

// True for a leading T, t, Y or y, else when the number the text begins
// with is not zero (so "0.5" is false). Overflowing numbers count as
// non-zero rather than being undefined as they are for atol.
bool textToBool(const std::string& text) {
    if (!text.empty()) {
        const char c = text[0];
        if (c == 'T' || c == 't' || c == 'Y' || c == 'y') return true;
    }
    // An empty text gives strtoll 0 and so false. On overflow strtoll returns LLONG_MAX or
    // LLONG_MIN, which count as true.
    return std::strtoll(text.c_str(), nullptr, 10) != 0;
}

// Converting a double outside an integer's range is undefined in C++, so
// saturate instead; NaN gives 0.
template <typename Int>
Int truncateSaturating(double value) {
    if (std::isnan(value)) return 0;
    // Both limits as doubles: min is a power of two and exact; max + 1 too.
    constexpr double low = static_cast<double>(std::numeric_limits<Int>::min());
    // For int32, low is -2^31 and highExclusive is 2^31. So 2147483647.9 truncates to 2147483647,
    // 3e9 saturates to INT32_MAX, and -2147483648.5 gives INT32_MIN.
    constexpr double highExclusive = -low;
    if (value <= low) return std::numeric_limits<Int>::min();
    if (value >= highExclusive) return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

// Rounds to the nearest float, giving infinity past the float range
// (a plain cast would be undefined there).
float toFloat(double value) {
    // FLT_MAX plus half its unit in the last place: from here on IEEE
    // rounding gives infinity.
    constexpr double overflow = static_cast<double>(FLT_MAX) + 0x1p103;
    if (value >= overflow) return std::numeric_limits<float>::infinity();
    if (value <= -overflow) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

std::string formatDouble(double value) {
    char small[64];
    // %f always writes six decimals (1.5 gives "1.500000"). A value such as 1e300 needs more than
    // 64 characters, so n is measured on the first pass.
    const int n = std::snprintf(small, sizeof small, "%f", value);
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    // The second pass gets exactly n + 1 bytes for the terminator, and the resize then drops it. A
    // negative n (an encoding error) has already returned "".
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), "%f", value);
    big.resize(static_cast<size_t>(n));
    return big;
}

std::string formatLongLong(long long value) {
    // 32 bytes hold any long long: at most 19 digits plus a sign.
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%lld", value);
    return std::string(text, n < 0 ? 0 : static_cast<size_t>(n));
}

template <typename T>
constexpr bool isString = std::is_same_v<T, std::string>;
template <typename T>
constexpr bool isArray = std::is_same_v<T, Value::Array>;
template <typename T>
constexpr bool isDict = std::is_same_v<T, Value::Dict>;
template <typename T>
constexpr bool isScalar = std::is_same_v<T, bool> || std::is_same_v<T, double> || std::is_same_v<T, long long>;

} // namespace

template <typename T>
void ConcreteValueHolder<T>::copyFrom(const ValueHolder& other) {
    // The static_cast relies on both holders being the same T. Value's copy paths guarantee that,
    // because they build this holder with makeHolder(other.type_).
    const auto& source = static_cast<const ConcreteValueHolder<T>&>(other);
    if (&source != this) value_ = source.value_;
}

template <typename T>
std::string ConcreteValueHolder<T>::toString() const {
    if constexpr (isString<T>) {
        return value_;
    } else if constexpr (std::is_same_v<T, bool>) {
        // Bools print as "1" and "0", and doubles print through formatDouble with six decimals.
        return value_ ? "1" : "0";
    } else if constexpr (std::is_same_v<T, double>) {
        return formatDouble(value_);
    } else if constexpr (std::is_same_v<T, long long>) {
        return formatLongLong(value_);
    } else if constexpr (isArray<T>) {
        std::string text = "[";
        for (size_t i = 0; i < value_.size(); ++i) {
            if (i > 0) text += ", ";
            // Elements print through Value::toString, so strings appear unquoted and a NIL element
            // as nothing: ["a", NIL, 2] gives "[a, , 2]".
            text += value_[i].toString();
        }
        return text + "]";
    } else {
        std::string text = "{";
        bool first = true;
        // Entries come out in the map's key order, as "{a:1, b:x}".
        for (const auto& [key, entry] : value_) {
            if (!first) text += ", ";
            first = false;
            text += key;
            text += ':';
            text += entry.toString();
        }
        return text + "}";
    }
}

template <typename T>
float ConcreteValueHolder<T>::asFloat() const {
    // Text goes straight through strtof, so it is rounded once to float rather than first to
    // double.
    if constexpr (isString<T>) return parseFloat(value_);
    else if constexpr (std::is_same_v<T, double>) return toFloat(value_);
    else if constexpr (isScalar<T>) return static_cast<float>(value_);
    else incorrectType();
}

template <typename T>
double ConcreteValueHolder<T>::asDouble() const {
    if constexpr (isString<T>) return parseDouble(value_);
    else if constexpr (isScalar<T>) return static_cast<double>(value_);
    else incorrectType();
}

template <typename T>
std::int32_t ConcreteValueHolder<T>::asInt() const {
    if constexpr (isString<T>) return parseInt32(value_, "stoi");
    else if constexpr (std::is_same_v<T, double>) return truncateSaturating<std::int32_t>(value_);
    else if constexpr (isScalar<T>) return static_cast<std::int32_t>(value_); // low 32 bits
    else incorrectType();
}

template <typename T>
std::int32_t ConcreteValueHolder<T>::asLong() const {
    // Identical to asInt, apart from the name "stol" carried by the exceptions.
    if constexpr (isString<T>) return parseInt32(value_, "stol");
    else if constexpr (std::is_same_v<T, double>) return truncateSaturating<std::int32_t>(value_);
    else if constexpr (isScalar<T>) return static_cast<std::int32_t>(value_);
    else incorrectType();
}

template <typename T>
long long ConcreteValueHolder<T>::asLongLong() const {
    if constexpr (isString<T>) return parseLongLong(value_, "stoll");
    else if constexpr (std::is_same_v<T, double>) return truncateSaturating<long long>(value_);
    else if constexpr (isScalar<T>) return static_cast<long long>(value_);
    else incorrectType();
}

template <typename T>
bool ConcreteValueHolder<T>::asBool() const {
    // Text goes through textToBool, so "yes" is true and "0.5" is false.
    if constexpr (isString<T>) return textToBool(value_);
    else if constexpr (std::is_same_v<T, double>) return value_ != 0.0; // NaN is true
    else if constexpr (isScalar<T>) return value_ != 0;
    else incorrectType();
}

template <typename T>
unsigned ConcreteValueHolder<T>::size() const {
    // Only arrays have a size. A dictionary or a scalar throws, and NIL never gets here because
    // Value::size answers 0 first.
    if constexpr (isArray<T>) return static_cast<unsigned>(value_.size());
    else incorrectType();
}

template <typename T>
void ConcreteValueHolder<T>::push_back([[maybe_unused]] const Value& v) {
    if constexpr (isArray<T>) {
        // Copy first: v may be this very array or one of its elements, which
        // growing the vector would move away.
        Value copy(v);
        value_.push_back(std::move(copy));
    } else {
        incorrectType();
    }
}

template <typename T>
Value& ConcreteValueHolder<T>::at([[maybe_unused]] unsigned index) {
    if constexpr (isArray<T>) {
        // Index 0 of an empty array throws as well. Only NIL arrays answer with Value::null
        // instead.
        if (index >= value_.size()) throw std::out_of_range("vorn::Value::at");
        return value_[index];
    } else {
        incorrectType();
    }
}

template <typename T>
std::vector<std::string> ConcreteValueHolder<T>::keys() const {
    if constexpr (isDict<T>) {
        std::vector<std::string> result;
        // Keys come out in the map's byte order, because Dict is a std::map.
        result.reserve(value_.size());
        for (const auto& entry : value_) result.push_back(entry.first);
        return result;
    } else {
        incorrectType();
    }
}

template <typename T>
Value& ConcreteValueHolder<T>::get([[maybe_unused]] const std::string& key) {
    if constexpr (isDict<T>) {
        const auto found = value_.find(key);
        // A missing key returns a reference to the shared null. Writing to it through operator=
        // does nothing, so one caller cannot make later look-ups return something else.
        return found == value_.end() ? Value::null : found->second;
    } else {
        incorrectType();
    }
}

template <typename T>
Value& ConcreteValueHolder<T>::set([[maybe_unused]] const Value& value, [[maybe_unused]] const std::string& key) {
    if constexpr (isDict<T>) {
        // value may be this dictionary or one of its entries.
        Value copy(value);
        // operator[] inserts a NIL entry when the key is absent; an existing key's value is
        // replaced.
        Value& entry = value_[key];
        entry = std::move(copy);
        return entry;
    } else {
        incorrectType();
    }
}

template <typename T>
void ConcreteValueHolder<T>::erase([[maybe_unused]] const std::string& key) {
    // Erasing a key that is absent does nothing.
    if constexpr (isDict<T>) value_.erase(key);
    else incorrectType();
}

// These explicit instantiations match the extern template declarations in the header. They are the
// only place the member definitions are emitted, so every type Value stores needs one here.
template class ConcreteValueHolder<std::string>;
template class ConcreteValueHolder<Value::Dict>;
template class ConcreteValueHolder<Value::Array>;
template class ConcreteValueHolder<bool>;
template class ConcreteValueHolder<double>;
template class ConcreteValueHolder<long long>;

std::unique_ptr<ValueHolder> Value::makeHolder(Type type) {
    switch (type) {
    case STRING: return std::make_unique<ConcreteValueHolder<std::string>>();
    case REAL: return std::make_unique<ConcreteValueHolder<double>>();
    case INTEGER: return std::make_unique<ConcreteValueHolder<long long>>();
    case BOOL: return std::make_unique<ConcreteValueHolder<bool>>();
    case ARRAY: return std::make_unique<ConcreteValueHolder<Array>>();
    case DICT: return std::make_unique<ConcreteValueHolder<Dict>>();
    case NIL:
    case DATE:
    case DATA: break;
    }
    // NIL, DATE and DATA get no holder. That is why every Value method checks holder_ before
    // calling through it.
    return nullptr;
}

namespace {

bool isKnownType(Value::Type type) {
    // The check relies on the enum running without gaps from NIL (0) to DICT (8). A cast such as
    // Type(42) becomes NIL.
    return type >= Value::NIL && type <= Value::DICT;
}

} // namespace

Value::StrictNumbers::StrictNumbers() : previous_(strictNumbers) { strictNumbers = true; }

Value::StrictNumbers::~StrictNumbers() { strictNumbers = previous_; }

// type_ is declared before holder_, so it is set first. makeHolder then sees the already corrected
// type, never the raw argument.
Value::Value(Type type) : type_(isKnownType(type) ? type : NIL), holder_(makeHolder(type_)) {}

Value::Value(const Value& other) : type_(other.type_), holder_(makeHolder(other.type_)) {
    // For NIL, DATE and DATA both holders are null, so there is nothing to copy and only the type
    // carries over.
    if (holder_) holder_->copyFrom(*other.holder_);
}

Value::Value(Value&& other) noexcept {
    // A NIL source is left untouched, so moving from the shared NIL never
    // writes to it (other threads may be reading it).
    if (other.type_ == NIL) return;
    // A source that was not NIL ends up NIL with no holder.
    type_ = std::exchange(other.type_, NIL);
    holder_ = std::move(other.holder_);
}

Value::Value(double v) : type_(REAL), holder_(std::make_unique<ConcreteValueHolder<double>>(v)) {}
Value::Value(float v) : Value(static_cast<double>(v)) {}
Value::Value(int v) : Value(static_cast<long long>(v)) {}
Value::Value(long v) : Value(static_cast<long long>(v)) {}
Value::Value(long long v) : type_(INTEGER), holder_(std::make_unique<ConcreteValueHolder<long long>>(v)) {}
Value::Value(unsigned int v) : Value(static_cast<long long>(v)) {}
// Reaching long long through unsigned long long keeps values modulo 2^64: ULONG_MAX on a 64-bit
// long is stored as -1.
Value::Value(unsigned long v) : Value(static_cast<unsigned long long>(v)) {}
Value::Value(unsigned long long v) : Value(static_cast<long long>(v)) {}
Value::Value(bool v) : type_(BOOL), holder_(std::make_unique<ConcreteValueHolder<bool>>(v)) {}
Value::Value(const char* v) : Value(std::string(v ? v : "")) {}
Value::Value(const std::string& v) : type_(STRING), holder_(std::make_unique<ConcreteValueHolder<std::string>>(v)) {}
Value::Value(const Array& v) : type_(ARRAY), holder_(std::make_unique<ConcreteValueHolder<Array>>(v)) {}
Value::Value(const Dict& v) : type_(DICT), holder_(std::make_unique<ConcreteValueHolder<Dict>>(v)) {}

Value::~Value() = default;

Value& Value::operator=(const Value& other) {
    // Assigning to null is ignored so it stays NIL for every holder of the reference, and
    // self-assignment would only copy needlessly.
    if (this == &null || this == &other) return *this;
    // Build the copy before the old holder goes: other may live inside it.
    std::unique_ptr<ValueHolder> holder = makeHolder(other.type_);
    // Example: with v = v.at(0) on an array, other lives inside v's holder. It is copied here, and
    // only afterwards does the old holder, and other with it, go away.
    if (holder) holder->copyFrom(*other.holder_);
    type_ = other.type_;
    holder_ = std::move(holder);
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this == &null || this == &other) return *this;
    // Take other's holder before the old holder goes: other may live inside it.
    std::unique_ptr<ValueHolder> holder;
    Type type = NIL;
    if (other.type_ != NIL) {
        // Only a non-NIL source is cleared. A NIL source, including the shared null, is never
        // written, and the target simply becomes NIL.
        type = std::exchange(other.type_, NIL);
        holder = std::move(other.holder_);
    }
    type_ = type;
    holder_ = std::move(holder);
    return *this;
}

// A missing holder (NIL, DATE, DATA) gives 0, 0.0, false or "" without throwing.
float Value::asFloat() const { return holder_ ? holder_->asFloat() : 0.0f; }
double Value::asDouble() const { return holder_ ? holder_->asDouble() : 0.0; }
std::int32_t Value::asInt() const { return holder_ ? holder_->asInt() : 0; }
std::int32_t Value::asLong() const { return holder_ ? holder_->asLong() : 0; }
long long Value::asLongLong() const { return holder_ ? holder_->asLongLong() : 0; }
bool Value::asBool() const { return holder_ ? holder_->asBool() : false; }
std::string Value::toString() const { return holder_ ? holder_->toString() : std::string(); }

template <typename T>
std::optional<T> Value::tryAs() const noexcept {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, double> || std::is_same_v<T, std::int32_t> ||
                  std::is_same_v<T, long long> || std::is_same_v<T, bool>);
    try {
        if constexpr (std::is_same_v<T, float>) return asFloat();
        else if constexpr (std::is_same_v<T, double>) return asDouble();
        else if constexpr (std::is_same_v<T, std::int32_t>) return asInt();
        else if constexpr (std::is_same_v<T, long long>) return asLongLong();
        else return asBool();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

template std::optional<float> Value::tryAs<float>() const noexcept;
template std::optional<double> Value::tryAs<double>() const noexcept;
template std::optional<std::int32_t> Value::tryAs<std::int32_t>() const noexcept;
template std::optional<long long> Value::tryAs<long long>() const noexcept;
template std::optional<bool> Value::tryAs<bool>() const noexcept;

unsigned Value::size() const {
    if (type_ == NIL) return 0;
    // DATE and DATA are not NIL but have no holder, so container operations on them throw
    // "incorrect type".
    if (!holder_) incorrectType();
    return holder_->size();
}

Value& Value::at(unsigned index) {
    // Returning null on NIL lets look-ups chain without throwing: v.get("a").at(3) gives null when
    // "a" is missing.
    if (type_ == NIL) return null;
    if (!holder_) incorrectType();
    return holder_->at(index);
}

const Value& Value::at(unsigned index) const {
    // The non-const at changes nothing, so casting away const here only exposes the same element
    // as a const reference.
    return const_cast<Value*>(this)->at(index);
}

std::vector<std::string> Value::keys() const {
    if (type_ == NIL) return {};
    if (!holder_) incorrectType();
    return holder_->keys();
}

Value& Value::get(const std::string& key) {
    if (type_ == NIL) return null;
    if (!holder_) incorrectType();
    return holder_->get(key);
}

const Value& Value::get(const std::string& key) const {
    return const_cast<Value*>(this)->get(key);
}

Value& Value::set(const Value& value, const std::string& key) {
    // On NIL the value is not stored, and the caller gets the shared null rather than a new entry.
    if (type_ == NIL) return null;
    if (!holder_) incorrectType();
    return holder_->set(value, key);
}

void Value::erase(const std::string& key) {
    if (type_ == NIL) return;
    if (!holder_) incorrectType();
    holder_->erase(key);
}

void Value::push_back(const Value& v) {
    if (type_ == NIL) return;
    if (!holder_) incorrectType();
    holder_->push_back(v);
}

bool Value::operator==(const Value& other) const {
    // Types must match exactly: INTEGER 1 and REAL 1.0 are not equal.
    if (type_ != other.type_) return false;
    switch (type_) {
    case NIL: return true;
    case BOOL: return asBool() == other.asBool();
    case INTEGER: return asLongLong() == other.asLongLong();
    // Plain double comparison, so NaN never equals itself, while 0.0 equals -0.0.
    case REAL: return asDouble() == other.asDouble();
    case STRING:
        return static_cast<const ConcreteValueHolder<std::string>&>(*holder_).value() ==
               static_cast<const ConcreteValueHolder<std::string>&>(*other.holder_).value();
    case DATE:
    case DATA:
    case ARRAY:
    case DICT: break;
    }
    return false;
}

} // namespace vorn
