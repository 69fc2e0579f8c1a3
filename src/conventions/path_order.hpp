#pragma once
// Path order: component by component, each compared by its code units
// (bytes for UTF-8, 16-bit units for wide paths); a path whose components
// run out first sorts first.
#include <string_view>

template <typename Char>
bool path_components_less(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
    for (;;) {
        auto cut_a = a.find(Char('\\'));
        auto cut_b = b.find(Char('\\'));
        auto head_a = a.substr(0, cut_a);
        auto head_b = b.substr(0, cut_b);
        // char_traits<char> compares as unsigned char; wchar_t is unsigned here.
        int c = head_a.compare(head_b);
        if (c != 0) return c < 0;
        bool end_a = cut_a == std::basic_string_view<Char>::npos;
        bool end_b = cut_b == std::basic_string_view<Char>::npos;
        if (end_a || end_b) return end_a && !end_b;
        a.remove_prefix(cut_a + 1);
        b.remove_prefix(cut_b + 1);
    }
}
