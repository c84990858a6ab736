#pragma once

// Sends the vessel's NMEA sentences once a second over UDP, one sentence a datagram, to an address and
// port the user sets, and the small window where the user sets them. Off until the user switches it on:
// nothing leaves the machine unless asked.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TForm;

class TNmeaOutput {
public:
    static constexpr int kDefaultPort = 10110; // NMEA over IP's registered port
    static constexpr int kEveryMs = 1000;

    // sentences gives the sentences of the moment, or throws Exception (in Russian) when there can be
    // none, which stops the output and goes to the error box.
    TNmeaOutput(TForm& owner, std::function<std::vector<std::string>()> sentences);
    ~TNmeaOutput();
    TNmeaOutput(const TNmeaOutput&) = delete;
    TNmeaOutput& operator=(const TNmeaOutput&) = delete;

    // Sends now and then once a second to host (an IP address, or "localhost") and port; throws
    // Exception when either is no such thing or the first sentences cannot be made.
    void Start(const std::string& host, int port);
    void Stop();
    bool Running() const;
    // Opens the window with the address, the port and the switch.
    void ShowWindow();

private:
    void Send();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
