#pragma once
// Loopback stand-ins for the two social sites the players can sign in with,
// each a cpp-httplib server on 127.0.0.1 with the pages and endpoints the
// game's sign-ins use, and a switch for each way a site can fail. Settings()
// points the game's site settings at the stand-in.
//
// The first site: its authorisation page sends the browser on to the
// login-success page with the token in the fragment (or "error=" when
// refused, or to its login page when the player must sign in first); its
// graph endpoint answers "/me" and "/<id>/picture", and serves the picture.
// The second site: its consent page sends the browser on to the approval page
// whose title carries "Success code=..."; its token endpoint trades the code,
// its people endpoint answers "me", and it serves the picture.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "LocalWebServer.h"
#include "ScopedEnv.h"

// A small, plain picture as a site would serve it.
inline std::string SocialStandInPicture()
{
    std::vector<uint32_t> pixels(32 * 32);
    // Two byte channels rise by 8 a pixel, one along x and one along y, and reach at most 31 * 8 =
    // 248, so neither spills into the next. The pixel at x = 1, y = 2 is 0xFF081060.
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            pixels[y * 32 + x] = 0xFF000000u | (uint32_t)(x * 8) << 16 | (uint32_t)(y * 8) << 8 | 0x60;
    const Bytes jpeg = MakeJpeg(32, 32, pixels);
    return std::string(jpeg.begin(), jpeg.end());
}

// The handlers hold a pointer to this object, so it must stay in place and outlive the requests
// made to it.
class FacebookStandIn
{
  public:
    // What the site answers and how it fails.
    std::atomic<bool> refuse{false};       // the success page gets "error="
    // Wins over refuse when both are set.
    std::atomic<bool> needs_login{false};  // the browser stays on the login page
    std::atomic<bool> token_at_end{false}; // nothing follows the token in the fragment
    std::atomic<bool> details_fail{false}; // "/me" answers 500
    // Counts every request to "/me", those answered with an error included.
    std::atomic<int> details_requests{0};
    std::atomic<int> picture_requests{0};
    const std::string token = "FbT0ken-7781";
    const std::string app_id = "123456789012345";

    FacebookStandIn()
    {
        picture_ = SocialStandInPicture();
        details_ = R"({"id":"1000234","name":"Ann Lee","first_name":"Ann","last_name":"Lee",)"
                   R"("email":"ann.lee@example.org"})";
        auto& s = web.server;
        s.Get("/oauth/authorize",
              [this](const httplib::Request& q, httplib::Response& r)
              {
                  const std::string success = Base() + "/connect/login_success.html";
                  // A wrong app id or return address is turned away before any switch is looked
                  // at, so a test of a switch also needs a correct request. The return address
                  // only has to contain "login_success". Errors travel in the query; the token
                  // goes in the fragment, which a browser keeps to itself and does not send to the
                  // server.
                  if (q.get_param_value("client_id") != app_id ||
                      q.get_param_value("redirect_uri").find("login_success") == std::string::npos)
                      r.set_redirect(success + "?error=invalid_client");
                  else if (needs_login)
                      r.set_redirect(Base() + "/login.php?next=authorize");
                  else if (refuse)
                      r.set_redirect(success + "?error=access_denied&error_reason=user_denied");
                  else if (token_at_end)
                      r.set_redirect(success + "#access_token=" + token);
                  else
                      r.set_redirect(success + "#access_token=" + token + "&expires_in=5");
              });
        // The page offers no way on to the success page, so a sign-in that lands here has to be
        // ended from the game's side.
        s.Get("/login.php",
              [](const httplib::Request&, httplib::Response& r)
              {
                  r.set_content("<html><head><title>Log in</title></head><body><form>Email <input> Password "
                                "<input type=password></form></body></html>",
                                "text/html");
              });
        s.Get("/connect/login_success.html", [](const httplib::Request&, httplib::Response& r)
              { r.set_content("<html><head><title>Success</title></head><body>Success</body></html>", "text/html"); });
        s.Get("/me",
              [this](const httplib::Request& q, httplib::Response& r)
              {
                  details_requests++;
                  // Checked before the token, so that with the switch on even a wrong token gets
                  // the 500.
                  if (details_fail)
                  {
                      r.status = 500;
                      return;
                  }
                  if (q.get_param_value("access_token") != token)
                  {
                      r.status = 400;
                      r.set_content(R"({"error":{"message":"Invalid OAuth access token.","type":"OAuthException"}})",
                                    "application/json");
                      return;
                  }
                  // The handler runs on a server thread while the test may be calling SetDetails,
                  // and the lock keeps the text from changing in the middle of the copy.
                  std::lock_guard<std::mutex> lock(mutex_);
                  r.set_content(details_, "application/json");
              });
        // Answers with JSON that names the picture's address, not with the picture itself, so the
        // game needs a second request. The id is carried over: "/1000234/picture" leads to
        // "/pictures/1000234.jpg".
        s.Get(R"(/(\w+)/picture)",
              [this](const httplib::Request& q, httplib::Response& r)
              {
                  // The size asked for is only noted for the test; the reply says 256 by 256
                  // whatever it was. A parameter that was not sent leaves its place empty, as in
                  // "width=&height=".
                  last_picture_query_ =
                      "width=" + q.get_param_value("width") + "&height=" + q.get_param_value("height");
                  r.set_content(R"({"data":{"height":256,"is_silhouette":false,"url":")" + Escaped(Base()) +
                                    R"(\/pictures\/)" + q.matches[1].str() + R"(.jpg","width":256}})",
                                "application/json");
              });
        // Any id gets the same picture. Only these downloads are counted, not the lookups of the
        // address above.
        s.Get(R"(/pictures/(\w+)\.jpg)",
              [this](const httplib::Request&, httplib::Response& r)
              {
                  picture_requests++;
                  r.set_content(picture_, "image/jpeg");
              });
    }
    bool Start()
    {
        // Nothing is set when the server does not start. The addresses are built afterwards
        // because they contain its port.
        if (!web.Start()) return false;
        const std::string base = Base();
        const std::string host = "127.0.0.1:" + std::to_string(web.Port());
        settings_.push_back(std::make_unique<ScopedEnv>("CRIBBAGE_FACEBOOK_GRAPH", base.c_str()));
        settings_.push_back(std::make_unique<ScopedEnv>("CRIBBAGE_FACEBOOK_WEB_HOST", host.c_str()));
        settings_.push_back(std::make_unique<ScopedEnv>("CRIBBAGE_FACEBOOK_MOBILE_HOST", ("m." + host).c_str()));
        settings_.push_back(std::make_unique<ScopedEnv>("CRIBBAGE_FACEBOOK_APP_ID", app_id.c_str()));
        settings_.push_back(std::make_unique<ScopedEnv>("CRIBBAGE_FACEBOOK_RELAY_DOMAIN", "relay.example.net"));
        return true;
    }
    // The text is served as it is, without a check, from the next "/me" on, so a test can also
    // hand the game malformed details.
    void SetDetails(const std::string& json)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        details_ = json;
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(web.Port()); }
    std::string LastPictureQuery() const { return last_picture_query_; }
    const std::string& Picture() const { return picture_; }

    LocalWebServer web;

  private:
    static std::string Escaped(const std::string& url)
    {
        std::string out;
        for (char c : url)
            out += c == '/' ? std::string("\\/") : std::string(1, c);
        return out;
    }
    std::mutex mutex_;
    std::string details_, picture_, last_picture_query_;
    std::vector<std::unique_ptr<ScopedEnv>> settings_;
};

// Differs from the first site in that the browser only brings back a code, in a page title, which
// the game must trade for a token in a request of its own.
class GoogleStandIn
{
  public:
    // Takes effect on the approval page, not on the redirect to it, so it also changes the answer
    // for a browser already on its way there.
    std::atomic<bool> refuse{false};         // the approval page's title has no "Success"
    std::atomic<bool> no_refresh{false};     // the token reply lacks the refresh token
    std::atomic<bool> stays_on_login{false}; // the browser stays on the sign-in page
    std::atomic<int> token_requests{0};
    std::atomic<int> people_requests{0};
    std::atomic<int> picture_requests{0};
    const std::string code = "4/C0de-5521";
    const std::string access_token = "GpAcc-9917";
    const std::string refresh_token = "GpRef-3346";
    const std::string client_id = "530261947713-abcdefghijklmnopqrstuvwxyz012345.apps.example.com";
    const std::string client_secret = "Sx7LmR2wTd9KpE4sYh1NcV8b";

    GoogleStandIn()
    {
        picture_ = SocialStandInPicture();
        auto& s = web.server;
        s.Get("/o/oauth2/auth",
              [this](const httplib::Request& q, httplib::Response& r)
              {
                  // The login switch comes first here, so even a request with a wrong client id
                  // ends on the sign-in page. Otherwise the verdict travels to the approval page
                  // in the "as" parameter.
                  if (stays_on_login)
                      r.set_redirect(Base() + "/ServiceLogin?continue=auth");
                  else if (q.get_param_value("client_id") != client_id ||
                           q.get_param_value("redirect_uri") != "urn:ietf:wg:oauth:2.0:oob")
                      r.set_redirect(Base() + "/o/oauth2/approval?as=bad");
                  else
                      r.set_redirect(Base() + "/o/oauth2/approval?as=ok");
              });
        s.Get("/ServiceLogin",
              [](const httplib::Request&, httplib::Response& r)
              {
                  r.set_content(
                      "<html><head><title>Sign in</title></head><body><form>Email <input></form></body></html>",
                      "text/html");
              });
        s.Get("/o/oauth2/approval",
              [this](const httplib::Request& q, httplib::Response& r)
              {
                  // The condition covers both tests: the code is shown only when refuse is off and
                  // "as" is "ok". Opening the page without the parameter therefore counts as
                  // denied.
                  const std::string title =
                      refuse || q.get_param_value("as") != "ok" ? "Denied error=access_denied" : "Success code=" + code;
                  r.set_content("<html><head><title>" + title + "</title></head><body>Copy this code</body></html>",
                                "text/html");
              });
        s.Post("/o/oauth2/token",
               [this](const httplib::Request& q, httplib::Response& r)
               {
                   token_requests++;
                   // All five form fields must match exactly, and any mismatch gets the same 400,
                   // so the reply does not tell which one was wrong. The code is not used up:
                   // trading it again works.
                   if (q.get_param_value("code") != code || q.get_param_value("client_id") != client_id ||
                       q.get_param_value("client_secret") != client_secret ||
                       q.get_param_value("redirect_uri") != "urn:ietf:wg:oauth:2.0:oob" ||
                       q.get_param_value("grant_type") != "authorization_code")
                   {
                       r.status = 400;
                       r.set_content(R"({"error":"invalid_grant"})", "application/json");
                       return;
                   }
                   std::string reply =
                       R"({"access_token":")" + access_token + R"(","token_type":"Bearer","expires_in":3600)";
                   // The closing brace is added only when the reply is sent, so the optional
                   // member can still go inside the object.
                   if (!no_refresh) reply += R"(,"refresh_token":")" + refresh_token + "\"";
                   r.set_content(reply + "}", "application/json");
               });
        s.Get("/plus/v1/people/me",
              [this](const httplib::Request& q, httplib::Response& r)
              {
                  people_requests++;
                  // The token is looked for among the request's parameters; one sent only in a
                  // header gets the 401, which has no body.
                  if (q.get_param_value("access_token") != access_token)
                  {
                      r.status = 401;
                      return;
                  }
                  std::lock_guard<std::mutex> lock(mutex_);
                  r.set_content(people_, "application/json");
              });
        s.Get(R"(/photos/(\w+)\.jpg)",
              [this](const httplib::Request& q, httplib::Response& r)
              {
                  picture_requests++;
                  {
                      std::lock_guard<std::mutex> lock(mutex_);
                      // Notes "size", not the "sz" that the address in the people reply carries.
                      // Following that address unchanged leaves an empty string here.
                      last_picture_query_ = q.get_param_value("size");
                  }
                  // The picture is set once in the constructor and never changed, so it is served
                  // outside the lock.
                  r.set_content(picture_, "image/jpeg");
              });
    }
    bool Start()
    {
        if (!web.Start()) return false;
        // The reply contains the picture's full address and so can be built only once the port is
        // known. This replaces whatever was set before, so a test's own SetPeople must come after
        // Start().
        SetPeople(R"({"kind":"plus#person","id":"118822","displayName":"Bo Quinn",)"
                  R"("emails":[{"value":"bo.quinn@example.org","type":"account"}],)"
                  R"("name":{"familyName":"Quinn","givenName":"Bo"},)"
                  R"("image":{"url":")" +
                  Base() + R"(/photos/bo.jpg?sz=50"}})");
        const std::string base = Base();
        // The sign-in and people settings get the same address, because one server plays both.
        settings_.push_back(std::make_unique<ScopedEnv>("CRIBBAGE_GOOGLE_OAUTH", base.c_str()));
        settings_.push_back(std::make_unique<ScopedEnv>("CRIBBAGE_GOOGLE_PEOPLE", base.c_str()));
        settings_.push_back(std::make_unique<ScopedEnv>("CRIBBAGE_GOOGLE_CLIENT_ID", client_id.c_str()));
        settings_.push_back(std::make_unique<ScopedEnv>("CRIBBAGE_GOOGLE_CLIENT_SECRET", client_secret.c_str()));
        return true;
    }
    void SetPeople(const std::string& json)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        people_ = json;
    }
    // Returns a copy made under the lock, as a picture request may be writing the value at the
    // same time.
    std::string LastPictureSize()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return last_picture_query_;
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(web.Port()); }
    const std::string& Picture() const { return picture_; }

    LocalWebServer web;

  private:
    std::mutex mutex_;
    std::string people_, picture_, last_picture_query_;
    std::vector<std::unique_ptr<ScopedEnv>> settings_;
};
