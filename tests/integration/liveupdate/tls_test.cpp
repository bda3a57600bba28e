// The module checks the server's certificate: a repository served over
// HTTPS with a self-signed certificate that nothing trusts is refused, while
// the same server over plain HTTP is taken.
#include "module_harness.h"
#include "nginx_server.h"
#include "socket_traps.h"
#include "test_repository.h"

#include "support/curl_environment.h"

#include <gtest/gtest.h>

namespace testutil {
namespace {

// The certificate and key made for the build (for 127.0.0.1, signed by
// itself), named as nginx reads them.
const std::string kCertificate = TLS_FILES_DIR "/cert.pem";
const std::string kKey = TLS_FILES_DIR "/key.pem";

TEST(LiveUpdateOverTls, SelfSignedServerCertificateIsRefused)
{
    TestRepository repository;
    ASSERT_TRUE(repository.built());
    const int tlsPort = ClosedPort();
    NginxServer nginx(repository.www(), "listen 127.0.0.1:" + std::to_string(tlsPort) + " ssl; ssl_certificate " +
                                            kCertificate + "; ssl_certificate_key " + kKey + ";");
    ASSERT_TRUE(nginx.running());
    ASSERT_TRUE(Accepts(tlsPort));
    // One installation each: a loaded DLL cannot be replaced on Windows.
    TempDir game, otherGame;

    ModuleUnderTest overHttp(game.path(), {repository.publicKey(), true});
    ASSERT_TRUE(overHttp.loaded());
    EXPECT_TRUE(overHttp.Connect(nginx.url("/game/update.xml"), "1.0.2")) << overHttp.log();

    const std::string servedOverHttp = nginx.accessLog();
    ModuleUnderTest overHttps(otherGame.path(), {repository.publicKey(), true});
    ASSERT_TRUE(overHttps.loaded());
    const std::string https = "https://127.0.0.1:" + std::to_string(tlsPort) + "/game/update.xml";
    EXPECT_FALSE(overHttps.Connect(https, "1.0.2"));
    EXPECT_NE(overHttps.log().find("certificate"), std::string::npos) << overHttps.log();
    // The handshake ended before any request: nothing was served over TLS.
    EXPECT_EQ(nginx.accessLog(), servedOverHttp);
}

}  // namespace
}  // namespace testutil
