#pragma once

// Lines formed into a block on the stack and added to a text a block at a time.

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace kld2kml {

// Adds `count` lines to the end of `text`, line i formed by form(i, out),
// which writes at most lineRoom characters from out and returns their end.
// Lines are formed in a block on the stack and added a block at a time:
// adding each line by itself would cost more than forming it.
template <class Form>
void appendLines(std::string& text, std::size_t count, std::size_t lineRoom, Form form)
{
    char block[8192];
    char* end = block;
    for (std::size_t i = 0; i < count; ++i) {
        if (end + lineRoom > std::end(block)) {
            text.append(block, end);
            end = block;
        }
        end = form(i, end);
    }
    text.append(block, end);
}

// Copies `what` to out and returns the end.
inline char* put(char* out, std::string_view what)
{
    for (const char c : what) *out++ = c;
    return out;
}

}  // namespace kld2kml
