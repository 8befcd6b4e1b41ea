// The policy page's index: where the body's tags stand, found in one pass, so that the converter
// finds each next tag and each element's end by a step of a cursor instead of a search.
#pragma once

#include "policy/DocTagReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Where the body's tags stand, found in one pass over it: every "<", every ">", and every end
// tag of the elements the converter descends into, by element. The conversion asks for places
// in document order, so each lookup moves a cursor forward; one behind its cursor searches from
// the start.
class DocPageIndex {
public:
    // A place in the page: 32 bits, half the memory of the lists, which matters once they outgrow
    // the cache; a page holds more than four gigabytes only if it was never read from a file.
    using Place = std::uint32_t;
    static constexpr std::size_t kMaxPage = UINT32_MAX;

    // Indexes `page` from `from` up to its first "</div>", and returns where that stands (npos:
    // there is none, and the whole rest is indexed).
    std::size_t Build(std::string_view page, std::size_t from);

    // The first "<" at or after `from` and before `limit`, or npos.
    std::size_t NextOpen(std::size_t from, std::size_t limit) { return Next(_opens, _openCursor, from, limit, 1); }
    // The first ">" at or after `from` and before `limit`, or npos.
    std::size_t NextClose(std::size_t from, std::size_t limit) { return Next(_closes, _closeCursor, from, limit, 1); }
    // The first end tag of `element` at or after `from` whose `length` bytes end by `limit`, or npos.
    std::size_t NextEnd(DocLoader::TagView::Element element, std::size_t from, std::size_t limit, std::size_t length)
    {
        return Next(_ends[element], _endCursor[element], from, limit, length);
    }

private:
    static std::size_t Next(
        const std::vector<Place>& places, std::size_t& cursor, std::size_t from, std::size_t limit, std::size_t length)
    {
        if (cursor > 0 && places[cursor - 1] >= from)
            cursor = static_cast<std::size_t>(std::lower_bound(places.begin(), places.end(), from) - places.begin());
        while (cursor < places.size() && places[cursor] < from)
            ++cursor;
        if (cursor == places.size() || places[cursor] + length > limit) return std::string_view::npos;
        return places[cursor];
    }

    std::vector<Place> _opens, _closes;
    std::size_t _openCursor = 0, _closeCursor = 0;
    std::vector<Place> _ends[DocLoader::TagView::kElements];
    std::size_t _endCursor[DocLoader::TagView::kElements] = {};
};
