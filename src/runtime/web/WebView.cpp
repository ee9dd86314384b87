/*
 * Ends a view once, setting disposed_ only after stopping and detaching.
 */
#include "runtime/web/WebView.h"

namespace halvane::runtime {

void WebView::dispose() {
    if (disposed_) return;
    stop();
    detach();
    removeEventListeners();
    disposed_ = true;
}

}  // namespace halvane::runtime
