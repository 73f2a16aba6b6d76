#pragma once

#include <QString>
#include <utility>
#include <variant>

namespace qb {

// The converter's failure: text ready to show, translated when it was raised.
struct ConvertError {
    QString message;
};

// One file of a run (or a compression job) that failed, as the result panel shows it.
struct ConvertFailure {
    QString name; // the file name
    QString message;

    bool operator==(const ConvertFailure &) const = default;
};

// A value or the converter's error.
template<typename T>
class ConvertResult final
{
public:
    ConvertResult(T value) : m_state(std::move(value)) {}
    ConvertResult(ConvertError error) : m_state(std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T &value() const { return std::get<0>(m_state); }
    T &value() { return std::get<0>(m_state); }
    const ConvertError &error() const { return std::get<1>(m_state); }

private:
    std::variant<T, ConvertError> m_state;
};

} // namespace qb
