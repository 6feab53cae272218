#pragma once

namespace tessarune {

// One visitor of a std::variant made of several lambdas, one per alternative.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

} // namespace tessarune
