#include "fleet/link/program/link_configuration.h"

#include <gtest/gtest.h>

#include <string>

#include "fleet/bus/accounts/nkey.h"
#include "fleet/files/file_error.h"

namespace {

using fleet::FileError;
using fleet::KeyKind;
using fleet::KeyPair;
using fleet::LinkConfiguration;

class LinksConfiguration : public testing::Test {
protected:
    std::string text() const {
        return "fleet = \"example\"\n"
               "name = \"web-1\"\n"
               "bus = [\"tls://a.example:4222\", \"tls://b.example:4222\"]\n"
               "ca = \"/etc/zavlink/ca.pem\"\n"
               "server-name = \"bus.example\"\n"
               "root = \"" +
               root + "\"\ncentre = \"" + centre +
               "\"\nstate = \"/var/lib/zavlink\"\n"
               "host-socket = \"/run/h.sock\"\n"
               "[labels]\n"
               "env = \"test\"\n";
    }
    /// The text with a line in place of another one.
    std::string with(const std::string& start, const std::string& line) const {
        std::string changed = text();
        const std::size_t begin = changed.find("\n" + start) + 1;
        return changed.replace(begin, changed.find('\n', begin) - begin, line);
    }
    static std::string refusal(const std::string& text) {
        try {
            fleet::parseLinkConfiguration(text, "zavlink.toml");
            return "";
        } catch (const FileError& error) {
            return error.what();
        }
    }
    static void expectRefusal(const std::string& text, const std::string& words) {
        EXPECT_NE(refusal(text).find(words), std::string::npos) << refusal(text);
    }

    const std::string root = KeyPair::make(KeyKind::Operator).publicKey();
    const std::string centre = KeyPair::make(KeyKind::User).publicKey();
};

TEST_F(LinksConfiguration, IsReadWhole) {
    const LinkConfiguration read = fleet::parseLinkConfiguration(text(), "zavlink.toml");
    EXPECT_EQ(read.fleet, "example");
    EXPECT_EQ(read.name, "web-1");
    EXPECT_EQ(read.bus.size(), 2U);
    EXPECT_EQ(read.ca, "/etc/zavlink/ca.pem");
    EXPECT_EQ(read.serverName, "bus.example");
    EXPECT_EQ(read.root, root);
    EXPECT_EQ(read.centres, (std::vector<std::string>{centre}));
    EXPECT_EQ(read.hostSocket, "/run/h.sock");
    EXPECT_EQ(read.state, "/var/lib/zavlink");
    EXPECT_EQ(read.labels, (fleet::Labels{{"env", "test"}}));
    EXPECT_EQ(read.metrics, "") << "nobody has asked for them";
}

TEST_F(LinksConfiguration, MetricsGoWhereTheNodeExporterLooks) {
    const auto withMetrics = [this](const std::string& path) {
        return with("state", "state = \"/var/lib/zavlink\"\nmetrics = \"" + path + '"');
    };
    const std::string path = "/run/zavlink/zavlink.prom";
    EXPECT_EQ(fleet::parseLinkConfiguration(withMetrics(path), "zavlink.toml").metrics, path);
    expectRefusal(withMetrics("/run/zavlink/zavlink.txt"), "must be a path");
    expectRefusal(withMetrics("zavlink.prom"), "must be a path");
}

TEST_F(LinksConfiguration, EverythingUnknownIsRefusedWithItsLine) {
    EXPECT_EQ(refusal(with("ca", "caa = \"x\"")),
              "zavlink.toml:4: \"caa\" is nothing that a link knows");
    expectRefusal(with("name", "name = 7"), "zavlink.toml:2: \"name\" must be a text");
    expectRefusal(with("name", "name = \"\""), "must not be empty");
    expectRefusal(with("bus", "bus = []"), "must be a list");
    expectRefusal(with("env", "env = 1"), "label env must be a text");
    expectRefusal("fleet = \n", "zavlink.toml:1: ");
}

TEST_F(LinksConfiguration, NothingThatIsNeededMayBeMissing) {
    for (const char* const name : {"name", "root", "centre", "state", "bus"}) {
        expectRefusal(with(name, ""), '"' + std::string(name) + "\" is missing");
    }
    expectRefusal(with("ca", ""), "\"ca\" is missing");
    expectRefusal(with("server-name", ""), "\"server-name\" is missing");
}

TEST_F(LinksConfiguration, KeysMustBeOfTheirKind) {
    expectRefusal(with("root", "root = \"" + centre + '"'), "no public key of that kind");
    expectRefusal(with("centre", "centre = \"U\""), "no public key of that kind");
}

TEST_F(LinksConfiguration, TheCentreMayHaveSeveralKeys) {
    const std::string next = KeyPair::make(KeyKind::User).publicKey();
    const std::string line = "centre = [\"" + centre + "\", \"" + next + "\"]";
    EXPECT_EQ(fleet::parseLinkConfiguration(with("centre", line), "zavlink.toml").centres,
              (std::vector<std::string>{centre, next}));
    expectRefusal(with("centre", "centre = []"), "must be a list");
    expectRefusal(with("centre", "centre = [\"U\"]"), "no public key of that kind");
}

TEST_F(LinksConfiguration, NothingLeavesTheMachineUnencrypted) {
    expectRefusal(with("bus", "bus = [\"nats://bus.example:4222\"]"), "tls://HOST:PORT");
    expectRefusal(with("bus", "bus = [\"nats://127.0.0.1.example:4222\"]"), "tls://HOST:PORT");
    expectRefusal(with("bus", "bus = [\"nats://localhost:pass@evil.example:4222\"]"),
                  "tls://HOST:PORT");
    EXPECT_EQ(refusal(with("bus", "bus = [\"nats://127.0.0.1:4222\"]")), "");
}

TEST_F(LinksConfiguration, IsReadAsItWasWritten) {
    LinkConfiguration written;
    written.fleet = "example";
    written.name = "a \"quoted\" \\ name\twith\x01 and \xc3\xa4";
    written.bus = {"tls://a.example:4222", "tls://b.example:4222"};
    written.ca = "/etc/zavlink/ca.pem";
    written.serverName = "bus.example";
    written.root = root;
    written.centres = {centre, KeyPair::make(KeyKind::User).publicKey()};
    written.state = "/var/lib/zavlink";
    written.metrics = "/run/zavlink/zavlink.prom";
    written.labels = {{"env", "test"}, {"a b.c", "1=2"}};
    const LinkConfiguration read =
        fleet::parseLinkConfiguration(fleet::linkConfigurationText(written), "zavlink.toml");
    EXPECT_EQ(read.fleet, written.fleet);
    EXPECT_EQ(read.name, written.name);
    EXPECT_EQ(read.bus, written.bus);
    EXPECT_EQ(read.ca, written.ca);
    EXPECT_EQ(read.serverName, written.serverName);
    EXPECT_EQ(read.root, written.root);
    EXPECT_EQ(read.centres, written.centres);
    EXPECT_EQ(read.hostSocket, written.hostSocket);
    EXPECT_EQ(read.state, written.state);
    EXPECT_EQ(read.metrics, written.metrics);
    EXPECT_EQ(read.labels, written.labels);
}

}  // namespace
