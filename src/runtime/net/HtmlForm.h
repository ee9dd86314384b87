#pragma once

#include "runtime/net/HttpRequest.h"

#include <string>
#include <string_view>
#include <vector>

namespace halvane::runtime {

// A <form> of a page, as far as a headless browser needs it to submit it: where, how, and the
// values its controls would send.
struct HtmlForm {
    std::string action;  // as written in the page; empty means the page's own address
    std::string method = "GET";
    HttpFields fields;   // named inputs, textareas and selects, in page order (no buttons)
    HttpFields buttons;  // named submit buttons and their values

    // Every form of `html`, in order. Tolerant of sloppy markup; scripts are not run.
    static std::vector<HtmlForm> parse(std::string_view html);
    // The request that submitting the form with `overrides` (replacing or adding field values)
    // and the named submit button would send from a page at `pageUrl`.
    HttpRequest submission(const std::string& pageUrl, const HttpFields& overrides,
                           std::string_view buttonName = {}) const;
};

}  // namespace halvane::runtime
