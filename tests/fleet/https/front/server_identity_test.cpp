#include "fleet/https/front/server_identity.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "fleet/https/front/front_error.h"
#include "fleet/https/front/identity_file.h"

namespace {

using fleet::FrontError;
using fleet::ServerIdentity;

std::string refusalOf(const std::function<void()>& act) {
    try {
        act();
    } catch (const FrontError& error) {
        return error.what();
    }
    return "";
}

class Identity : public testing::Test {
protected:
    /// Why a file of this content is not used, without its name.
    std::string refusal(const std::string& content, mode_t mode = 0600) const {
        const std::string file = files_.write(content, mode);
        const std::string text = refusalOf([&] { ServerIdentity{file}; });
        EXPECT_EQ(text.rfind(file + ": ", 0), 0U) << text;
        return text.substr(std::min(text.size(), file.size() + 2));
    }
    /// The certificate that the next client sees.
    static std::string certificateOf(ServerIdentity& identity) {
        const fleet::TlsSession session = identity.sessionOn(0);
        X509* const certificate = SSL_get_certificate(session.get());
        unsigned char* bytes = nullptr;
        const int length = i2d_X509(certificate, &bytes);
        std::string copy(reinterpret_cast<char*>(bytes), static_cast<std::size_t>(length));
        OPENSSL_free(bytes);
        return copy;
    }
    static std::string encryptedKey() {
        const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"),
                                                                      EVP_PKEY_free);
        const std::unique_ptr<BIO, decltype(&BIO_free)> text(BIO_new(BIO_s_mem()), BIO_free);
        const std::string password = "secret";
        EXPECT_EQ(
            PEM_write_bio_PKCS8PrivateKey(text.get(), key.get(), EVP_aes_256_cbc(), password.data(),
                                          static_cast<int>(password.size()), nullptr, nullptr),
            1);
        char* data = nullptr;
        const long length = BIO_get_mem_data(text.get(), &data);
        return std::string(data, static_cast<std::size_t>(length));
    }
    static std::string keyOf(const std::string& content) {
        return content.substr(content.find("-----BEGIN PRIVATE KEY"));
    }
    static std::string chainOf(const std::string& content) {
        return content.substr(0, content.find("-----BEGIN PRIVATE KEY"));
    }

    const fleet_test::IdentityFiles files_;
    const std::string content_ = files_.content();
};

TEST_F(Identity, IsReadWhicheverOfKeyAndCertificatesStandsFirst) {
    EXPECT_EQ(refusalOf([&] { ServerIdentity{files_.write(content_)}; }), "");
    EXPECT_EQ(refusalOf([&] { ServerIdentity{files_.write(keyOf(content_) + chainOf(content_))}; }),
              "");
}

TEST_F(Identity, IsRefusedWithTheReason) {
    EXPECT_EQ(refusal(""), "holds no certificate");
    EXPECT_EQ(refusal(keyOf(content_)), "holds no certificate");
    EXPECT_EQ(refusal(chainOf(content_)), "holds no key, or one under a password");
    EXPECT_EQ(refusal(chainOf(content_) + keyOf(files_.content())),
              "the key is not that of the first certificate");
    EXPECT_EQ(refusal(content_, 0644), "others may read it, and it is secret (chmod go=)");
    EXPECT_NE(refusalOf([&] { ServerIdentity{files_.scratch().path("none.pem")}; }), "");
}

TEST_F(Identity, AsksNobodyForThePasswordOfAKey) {
    // OpenSSL would ask at the terminal, and otherwise take it from standard input.
    EXPECT_EQ(refusal(chainOf(content_) + encryptedKey()), "holds no key, or one under a password");
}

TEST_F(Identity, FollowsTheFile) {
    ServerIdentity identity(files_.write(content_));
    const std::string before = certificateOf(identity);
    EXPECT_EQ(certificateOf(identity), before);
    files_.scratch().write("next.pem", files_.content(), 0600);
    std::filesystem::rename(files_.scratch().path("next.pem"), files_.path());
    EXPECT_NE(certificateOf(identity), before);
}

TEST_F(Identity, StaysAsItWasWhenTheNextFileIsNotUsable) {
    ServerIdentity identity(files_.write(content_));
    const std::string before = certificateOf(identity);
    files_.write("nonsense");
    testing::internal::CaptureStderr();
    EXPECT_EQ(certificateOf(identity), before);
    EXPECT_EQ(certificateOf(identity), before);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("holds no certificate; clients still see the certificate before"),
              std::string::npos);
    EXPECT_EQ(said.find("holds no certificate"), said.rfind("holds no certificate")) << "once";
    std::filesystem::remove(files_.path());
    EXPECT_EQ(certificateOf(identity), before);
    files_.write(files_.content());
    EXPECT_NE(certificateOf(identity), before);
}

}  // namespace
