// Pages of the service's sign-in: every form found, and the request each would submit.
#include "FuzzInput.h"

#include "runtime/net/HtmlForm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const auto& form : halvane::runtime::HtmlForm::parse(halvane::fuzz::text(data, size))) {
        const std::string button = form.buttons.empty() ? std::string() : form.buttons.front().first;
        (void)form.submission("https://service.example/accounts/login/?next=/oauth", {{"username", "demo"}}, button);
    }
    return 0;
}
