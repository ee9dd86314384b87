#pragma once

#include "photoservice/ServiceContext.h"

#include <map>
#include <mutex>

namespace halvane::photoservice {

// A small page of the stand-in's web host in its one style, not cached; the title is escaped, the
// body goes as it stands.
void sendPage(httplib::Response& response, int status, const std::string& title, const std::string& body);
// A hidden field of a form, its value escaped.
std::string hidden(const char* name, const std::string& text);

// The web host: sign-in, consent and sign-out pages of the authorisation flow.
class WebPages {
public:
    explicit WebPages(ServiceContext& context) : context_(context) {}
    void handle(const httplib::Request& request, httplib::Response& response);

private:
    struct Authorization {
        std::string clientId;
        std::string redirectUri;
        std::string responseType;
        std::string scope;
    };

    void authorize(const httplib::Request& request, httplib::Response& response);
    void login(const httplib::Request& request, httplib::Response& response);
    void logout(const httplib::Request& request, httplib::Response& response);
    // An error text when the client id or its redirect address is not registered.
    std::string checkClient(const Authorization& authorization);
    void redirectWithToken(httplib::Response& response, const Authorization& authorization, std::int64_t user);
    void showLoginForm(httplib::Response& response, const std::string& next, const std::string& error, int status);

    std::optional<std::int64_t> sessionUser(const httplib::Request& request);
    std::string sessionCookie(const httplib::Request& request) const;

    ServiceContext& context_;
    std::mutex sessionsMutex_;
    std::map<std::string, std::int64_t> sessions_;  // hashed session id → user
};

}  // namespace halvane::photoservice
