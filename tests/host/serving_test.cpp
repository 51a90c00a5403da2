/*
 * Checks what goes out with a served page: the text of the content security policy, its place
 * inside the HTML, and the content type chosen from a path. The policy is compared as an exact
 * string, so a change to any directive or to their order has to be made here as well.
 */
#include <gtest/gtest.h>

#include "serving/content_policy.h"
#include "serving/content_types.h"

using namespace tavrelin::serving;

TEST(ContentPolicy, DirectivesInTheirFixedOrderWithTheAppOrigin) {
  EXPECT_EQ(contentSecurityPolicy("tavrelin://localhost"),
            "default-src 'self'; connect-src 'self' tavrelin://localhost https: ws: wss:; font-src 'self'; "
            "img-src 'self' tavrelin://localhost data: blob:; media-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; script-src 'self'; "
            "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'self'");
}

TEST(ContentPolicy, NamesTheAccountServiceOriginOnlyForAnHttpsAddress) {
  // Cuts the connect-src directive out of the policy, up to its semicolon, as the address should
  // affect nothing else there.
  const auto policy = [](std::string_view address) {
    const std::string p = contentSecurityPolicy("tavrelin://localhost", address);
    const auto start = p.find("connect-src");
    return p.substr(start, p.find(';', start) - start);
  };
  struct Case {
    std::string_view address;
    std::string_view connect;
  };
  // An https address is reduced to scheme, host and port, so "/base/" is dropped. The row with a
  // semicolon would add a directive of its own if it were copied in; it is left out entirely, like
  // the http and empty ones.
  const Case cases[] = {
      {"https://accounts.example.org:8443/base/", "connect-src 'self' tavrelin://localhost https://accounts.example.org:8443 https: ws: wss:"},
      {"https://localhost:47443", "connect-src 'self' tavrelin://localhost https://localhost:47443 https: ws: wss:"},
      {"http://accounts.example.org", "connect-src 'self' tavrelin://localhost https: ws: wss:"},
      {"https://evil.example; script-src *", "connect-src 'self' tavrelin://localhost https: ws: wss:"},
      {"", "connect-src 'self' tavrelin://localhost https: ws: wss:"},
  };
  for (const auto& c : cases) EXPECT_EQ(policy(c.address), c.connect) << c.address;
}

TEST(ContentPolicy, GoesInBeforeAnyScriptOfThePage) {
  // The upper-case tag with an attribute shows that the head is found in any letter case and that
  // the insertion point lies after its closing bracket.
  const std::string page = "<!doctype html><html><HEAD lang=x><script src=/a.js></script></HEAD></html>";
  const auto out = withContentSecurityPolicy(page, "script-src 'self'");
  const auto meta = out.find("<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'self'\">");
  ASSERT_NE(meta, std::string::npos);
  // A policy in a meta tag does not apply to content before it, so it has to come ahead of the
  // first script.
  EXPECT_EQ(meta, page.find("<script"));
  std::string withoutMeta = out;
  // The policy text holds no '>', so the first one found ends the inserted tag.
  withoutMeta.erase(meta, out.find('>', meta) + 1 - meta);
  EXPECT_EQ(withoutMeta, page) << "nothing else of the page changes";
}

TEST(ContentPolicy, APageWithoutHeadStillGetsItFirst) {
  EXPECT_TRUE(withContentSecurityPolicy("<p>x</p>", "p").starts_with("<meta http-equiv=\"Content-Security-Policy\""));
}

TEST(ContentTypes, ByExtension) {
  // Letter case does not matter, as .CSS shows. The dot in "/dir.v2/file" belongs to a folder and
  // is no extension, and an unknown or absent extension gives the general binary type.
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-3f2a.js", "text/javascript; charset=utf-8"},
      {"/assets/index.CSS", "text/css; charset=utf-8"},
      {"/fonts/inter.woff2", "font/woff2"},
      {"/favicon.png", "image/png"},
      {"/icon.svg", "image/svg+xml"},
      {"/samples/Tavrelin-sample-quiz.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"/samples/Tavrelin-sample-quiz.csv", "text/csv; charset=utf-8"},
      {"/robots.txt", "text/plain; charset=utf-8"},
      {"/pdf.worker.mjs", "text/javascript; charset=utf-8"},
      {"/no-extension", "application/octet-stream"},
      {"/dir.v2/file", "application/octet-stream"},
      {"/strange.xyz", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(contentTypeFor(path), type) << path;
}
