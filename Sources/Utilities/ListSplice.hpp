#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace tessarune {

// A list turned into another as one splice: the rows that stay the same rows at the start (`head`)
// and at the end (`tail`), and the middle between them replaced. What a list model tells its views
// when new rows replace the old ones, so that the rows at both ends keep their selection and scroll.
struct ListSplice {
    std::size_t head = 0;
    std::size_t tail = 0;

    // `sameRow(oldIndex, newIndex)`: whether the two are the same row, their content aside.
    template <class SameRow>
    static ListSplice between(std::size_t oldSize, std::size_t newSize, SameRow sameRow) {
        ListSplice splice;
        while (splice.head < oldSize && splice.head < newSize && sameRow(splice.head, splice.head)) {
            ++splice.head;
        }
        while (splice.tail < oldSize - splice.head && splice.tail < newSize - splice.head &&
               sameRow(oldSize - 1 - splice.tail, newSize - 1 - splice.tail)) {
            ++splice.tail;
        }
        return splice;
    }

    // The runs of consecutive numbers among `rows`, each as its first and last.
    static std::vector<std::pair<int, int>> runs(std::vector<int> rows) {
        std::sort(rows.begin(), rows.end());
        std::vector<std::pair<int, int>> found;
        for (std::size_t i = 0; i < rows.size();) {
            std::size_t j = i;
            while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) {
                ++j;
            }
            found.emplace_back(rows[i], rows[j]);
            i = j + 1;
        }
        return found;
    }
};

} // namespace tessarune
