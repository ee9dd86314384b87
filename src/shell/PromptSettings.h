#pragma once

#include <string>

namespace halvane {

// Built into the app: the Facebook page the share prompt sends the user to, and the store's
// contribution product with the store's public key (which checks the signatures of purchases).
struct PromptSettings {
    std::string facebookPageID = "104183641953217";
    std::string facebookPageURL = "https://www.facebook.com/HalvaneApp";
    std::string contributionProductID = "app.halvane.contribution.onedollar";
    std::string storePublicKey =
        "MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEAtJZxaAOo9CihMIE7Dm9XG1APJUC2GsNqhdF0ehmrP7GFL7POkbBi/hj8s/PGA5Aq"
        "WERLCbKhLIhhfcduBhB+Q79DSXwxG/Dl0SjyuYnR1ajiyqzfnxn3AFf07esfb0XJLwN1irwiqUmwiIeFUxnkXsL5wvPYRqRIL+ID1VgQ8scr"
        "F0Cyy02nMGmwB9U46zO0cJGxu5yXkijkCAcL/eaz+V4Fmo16GroT8z96EbZd9xZH4ExX7aUF0+NY7aFF1v166KUV+7qrAaUKb+i60bWLd7H9"
        "c/mSZOe6NVWbJ/EWtvIdtDHtICea99L4+QBJiBdZH0gH8jq5RSNAOKTrn8qZYQIDAQAB";

    // The page in the Facebook app's own scheme: the page form (Android) and the profile form (iOS).
    std::string facebookAppPageURL() const { return "fb://page/" + facebookPageID; }
    std::string facebookAppProfileURL() const { return "fb://profile/" + facebookPageID; }
};

}  // namespace halvane
