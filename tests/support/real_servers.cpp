/*
 * Starts real server programs for a test and keeps them for the object's lifetime: nginx as an
 * HTTPS and HTTP/2 proxy in front of a given plain server, and tinyproxy. Each server object picks
 * a free port, writes its configuration into its own temporary folder and starts the program
 * through ChildProcess. It then polls until the program answers or logs that it listens, which
 * sets the ready flag. A missing program makes the constructor return early with the flag false.
 */
#include "real_servers.h"

#include "local_http_server.h"
#include "platform/http_client.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace quenbo::testsupport {

// m_name keeps the caller's pointer, not a copy, so the name must outlive this object; string
// literals do.
ScopedEnvironment::ScopedEnvironment(const char *name, const std::string &value)
    : m_name(name)
{
    if (const char *old = std::getenv(name))
        m_old = old;
    ::setenv(name, value.c_str(), 1);
}

// The optional tells "unset" from "set to empty", so a variable that was unset is removed again
// rather than left empty.
ScopedEnvironment::~ScopedEnvironment()
{
    if (m_old)
        ::setenv(m_name, m_old->c_str(), 1);
    else
        ::unsetenv(m_name);
}

ChildProcess::ChildProcess(std::vector<std::string> arguments)
{
    // If fork fails, m_pid stays -1, so the destructor neither signals nor waits.
    m_pid = ::fork();
    if (m_pid == 0) {
        // Runs in the child only: argv points into this call's own copy of arguments, which lives
        // until execvp replaces the process, and the null entry ends the list. If execvp returns,
        // _exit(127) ends the child without running atexit handlers or flushing stdio buffers
        // copied from the parent.
        std::vector<char *> argv;
        for (std::string &argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
}

ChildProcess::~ChildProcess()
{
    // waitpid reaps the ended child; a moved-from or failed object holds -1 and skips both calls.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
}

// The source gets -1 so its destructor does not end the process now owned here.
ChildProcess::ChildProcess(ChildProcess &&other) noexcept
    : m_pid(std::exchange(other.m_pid, -1))
{
}

ChildProcess &ChildProcess::operator=(ChildProcess &&other) noexcept
{
    // Swapping hands this object's old process to other, which ends it on destruction; for m_nginx
    // = ChildProcess(...) the default -1 goes to the temporary, whose destructor does nothing.
    std::swap(m_pid, other.m_pid);
    return *this;
}

int freePort()
{
    // The probe is destroyed at the return, so the port comes back free and held by nothing.
    LocalHttpServer probe;
    probe.start();
    return probe.port();
}

bool makeLoopbackCertificate(const std::string &folder)
{
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
        folder + "/key.pem' -out '" + folder + "/cert.pem' 2>/dev/null";
    // Zero means openssl exited successfully; its stderr is discarded, so a failure shows only as
    // false.
    return std::system(command.c_str()) == 0;
}

NginxInFront::NginxInFront(const std::string &base, bool rewriteBase)
{
    // Returning here leaves m_ready false and m_port 0.
    if (std::system("command -v nginx >/dev/null 2>&1") != 0)
        return;
    const std::string dir = m_folder.path().string();
    if (!makeLoopbackCertificate(dir))
        return;
    // Chosen before the rewrite text is built, because baseUrl() reads m_port.
    m_port = freePort();
    std::ostringstream rewrite;
    // An empty Accept-Encoding asks base for uncompressed answers, which sub_filter needs in order
    // to rewrite their text.
    if (rewriteBase)
        rewrite << "      proxy_set_header Accept-Encoding \"\";\n"
                << "      sub_filter '" << base << "' '" << baseUrl() << "';\n"
                << "      sub_filter_once off; sub_filter_types *;\n";
    // Log, pid and temp paths all point into the folder; daemon off and master_process off keep
    // nginx as the one foreground process that ChildProcess signals.
    std::ofstream(dir + "/nginx.conf")
        << "daemon off; master_process off; worker_processes 1;\n"
        << "pid " << dir << "/nginx.pid;\n"
        << "error_log " << dir << "/error.log;\n"
        << "events { worker_connections 256; }\n"
        << "http {\n"
        << "  log_format connections '$connection $server_protocol $request_method "
           "$request_uri';\n"
        << "  access_log " << dir << "/access.log connections;\n"
        << "  client_body_temp_path " << dir << "; proxy_temp_path " << dir << ";\n"
        << "  fastcgi_temp_path " << dir << "; uwsgi_temp_path " << dir << ";\n"
        << "  scgi_temp_path " << dir << ";\n"
        << "  server {\n"
        << "    listen 127.0.0.1:" << m_port << " ssl http2;\n"
        << "    ssl_certificate " << certificate() << ";\n"
        << "    ssl_certificate_key " << dir << "/key.pem;\n"
        << "    location = /to-plain { return 302 " << base << "/bate.txt; }\n"
        << "    location / {\n"
        << "      proxy_pass " << base << "; proxy_http_version 1.1;\n"
        << "      proxy_set_header Connection \"\";\n"
        << rewrite.str() << "    }\n"
        << "  }\n"
        << "}\n";
    m_nginx =
        ChildProcess({"nginx", "-e", dir + "/error.log", "-p", dir, "-c", dir + "/nginx.conf"});
    // Ready once it answers.
    for (int i = 0; i < 500; ++i) {
        // Up to 500 attempts 20 ms apart; CURL_CA_BUNDLE names the certificate for each attempt
        // and is restored before the pause. The successful request is logged too, so
        // connectionsOf("bate.txt") includes its connection.
        try {
            ScopedEnvironment authority("CURL_CA_BUNDLE", certificate());
            HttpClient trusted;
            trusted.setTimeouts(200, 2000);
            trusted.get(baseUrl() + "/bate.txt");
            m_ready = true;
            break;
        } catch (const HttpError &) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

std::string NginxInFront::certificate() const
{
    // The same file openssl wrote; it signs itself, so it also serves as the authority.
    return (m_folder / "cert.pem").string();
}

std::vector<std::string> NginxInFront::accessLog() const
{
    // Read anew on each call; a log that does not exist yet gives an empty list.
    std::ifstream in(m_folder / "access.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::set<std::string> NginxInFront::connectionsOf(const std::string &part) const
{
    std::set<std::string> connections;
    // part is matched anywhere in the line; the connection is the text before the first space, so
    // "7 HTTP/2.0 GET /a" gives "7", and repeats collapse in the set.
    for (const std::string &line : accessLog())
        if (line.find(part) != std::string::npos)
            connections.insert(line.substr(0, line.find(' ')));
    return connections;
}

std::set<std::string> NginxInFront::protocolsOf(const std::string &part) const
{
    std::set<std::string> protocols;
    for (const std::string &line : accessLog()) {
        if (line.find(part) == std::string::npos)
            continue;
        std::istringstream fields(line);
        std::string connection, protocol;
        // The second field is $server_protocol, for example "HTTP/2.0".
        fields >> connection >> protocol;
        protocols.insert(protocol);
    }
    return protocols;
}

Tinyproxy::Tinyproxy()
{
    if (std::system("command -v tinyproxy >/dev/null 2>&1") != 0)
        return;
    const std::string dir = m_folder.path().string();
    m_port = freePort();
    // Allow admits only loopback clients, and ConnectPort limits CONNECT tunnels to port 443.
    std::ofstream(dir + "/tinyproxy.conf")
        << "Port " << m_port << "\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\n"
        << "LogFile \"" << dir << "/tinyproxy.log\"\nLogLevel Info\nMaxClients 20\n"
        << "ConnectPort 443\n";
    // -d keeps tinyproxy in the foreground, so SIGTERM reaches the server itself.
    m_tinyproxy = ChildProcess({"tinyproxy", "-d", "-c", dir + "/tinyproxy.conf"});
    // Readiness is read from the log, with both cases of the listening message accepted; 500
    // checks 20 ms apart wait about ten seconds.
    for (int i = 0; i < 500 && !m_ready; ++i) {
        const std::string text = log();
        m_ready = text.find("listening") != std::string::npos ||
                  text.find("Listening") != std::string::npos;
        if (!m_ready)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string Tinyproxy::log() const
{
    std::ifstream in(m_folder / "tinyproxy.log");
    // The whole file as one string, or empty when the log does not exist yet.
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace quenbo::testsupport
