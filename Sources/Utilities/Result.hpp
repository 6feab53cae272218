#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <variant>

namespace tessarune {

// A success holding a value or a failure holding an error.
template <class T, class E>
class Result {
public:
    static Result success(T value) { return Result(std::in_place_index<successIndex>, std::move(value)); }
    static Result failure(E error) { return Result(std::in_place_index<failureIndex>, std::move(error)); }

    bool isSuccess() const { return m_storage.index() == successIndex; }
    bool isFailure() const { return m_storage.index() == failureIndex; }

    // Calls `fn` with the value of a success (not at all for a failure); returns the result unchanged.
    template <class F>
    Result onSuccess(F&& fn) const& {
        callIf<successIndex>(std::forward<F>(fn));
        return *this;
    }
    template <class F>
    Result onSuccess(F&& fn) && {
        callIf<successIndex>(std::forward<F>(fn));
        return std::move(*this);
    }

    // Calls `fn` with the error of a failure (not at all for a success); returns the result unchanged.
    template <class F>
    Result onFailure(F&& fn) const& {
        callIf<failureIndex>(std::forward<F>(fn));
        return *this;
    }
    template <class F>
    Result onFailure(F&& fn) && {
        callIf<failureIndex>(std::forward<F>(fn));
        return std::move(*this);
    }

    std::optional<T> value() const { return get<successIndex>(); }
    std::optional<E> error() const { return get<failureIndex>(); }

    bool operator==(const Result&) const = default;

private:
    static constexpr std::size_t successIndex = 0;
    static constexpr std::size_t failureIndex = 1;

    template <std::size_t I, class V>
    Result(std::in_place_index_t<I> index, V&& value)
        : m_storage(index, std::forward<V>(value)) {}

    template <std::size_t I, class F>
    void callIf(F&& fn) const {
        if (m_storage.index() == I) {
            std::invoke(std::forward<F>(fn), std::get<I>(m_storage));
        }
    }

    template <std::size_t I>
    auto get() const -> std::optional<std::variant_alternative_t<I, std::variant<T, E>>> {
        if (m_storage.index() == I) {
            return std::get<I>(m_storage);
        }
        return std::nullopt;
    }

    // Indexed, so that a value and an error of the same type stay apart.
    std::variant<T, E> m_storage;
};

} // namespace tessarune
