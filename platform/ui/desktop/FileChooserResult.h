#pragma once
// What a file chooser made of a request.
#include <string>

namespace qv::desktop {

struct FileChooserResult {
    enum Kind { Chosen, Cancelled, Unavailable } kind;
    std::u16string path;  // set when Chosen
    std::string missing;  // when Unavailable: what was missing, for the log
};

}  // namespace qv::desktop
