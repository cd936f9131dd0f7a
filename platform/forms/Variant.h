#pragma once

// The argument of a late-bound call: a value tagged with its variant type, so that the callee
// checks the type it was given instead of trusting the caller. The program passes window handles
// (VT_I4) and nothing else, so those and the empty argument are what it can hold.

#include <cstdint>
#include <variant>
#include <vector>

namespace platform {

enum VarType : uint16_t {
    VT_EMPTY = 0,
    VT_I4 = 3,
};

class Variant {
public:
    Variant() = default;
    static Variant fromI4(int32_t value) { return Variant(VT_I4, value); }

    VarType type() const { return m_type; }
    // Valid only for VT_I4; the callee checks type() first.
    int32_t toInt() const { return std::get<int32_t>(m_value); }

private:
    using Value = std::variant<std::monostate, int32_t>;
    Variant(VarType type, Value value)
        : m_type(type)
        , m_value(std::move(value))
    {
    }

    VarType m_type = VT_EMPTY;
    Value m_value;
};

using DispId = int32_t;
using VariantArgs = std::vector<Variant>;

} // namespace platform
