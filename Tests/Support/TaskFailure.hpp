#pragma once

#include "Support/TestEnvironment.hpp"

#include <optional>

namespace tessarune::test {

// Runs the task to its end and returns the error of type E it threw; absent when it threw none.
// Errors of other types pass through.
template <class E, class T>
std::optional<E> failureOf(QCoro::Task<T>&& task) {
    try {
        awaitTask(std::move(task));
    } catch (const E& error) {
        return error;
    }
    return std::nullopt;
}

} // namespace tessarune::test
