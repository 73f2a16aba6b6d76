#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace qb {

// A value, or the error that stopped it. Each subsystem keeps its own error type and names its
// results after it (ArchiveResult<T>, ConvertResult<T>, MoveResult). Both converting
// constructors are implicit, so a function returns either its value or its error as it is.
template<typename T, typename E> class [[nodiscard]] Result final
{
    static_assert(!std::is_same_v<std::remove_cv_t<T>, std::remove_cv_t<E>>,
                  "a value and an error of one type cannot be told apart");

public:
    Result(T value)
        : m_state(std::in_place_index<0>, std::move(value))
    { }
    Result(E error)
        : m_state(std::in_place_index<1>, std::move(error))
    { }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    const T &value() const & { return std::get<0>(m_state); }
    T &value() & { return std::get<0>(m_state); }
    T &&value() && { return std::get<0>(std::move(m_state)); }
    const T &operator*() const & { return value(); }
    T &operator*() & { return value(); }
    const T *operator->() const { return &value(); }
    T *operator->() { return &value(); }

    // Only when not ok().
    const E &error() const { return std::get<1>(m_state); }

private:
    std::variant<T, E> m_state;
};

// Success without a value, or the error. A default-made one is a success.
template<typename E> class [[nodiscard]] Result<void, E> final
{
public:
    Result() = default;
    Result(E error)
        : m_error(std::move(error))
    { }

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }

    // Only when not ok().
    const E &error() const { return *m_error; }

private:
    std::optional<E> m_error;
};

} // namespace qb
