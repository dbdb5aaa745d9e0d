#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/impair.h"
#include "net/transport.h"

namespace vortelle::net {

// A network inside one process, for tests: machines are endpoints, each possibly on its own
// thread. Delivery is reliable and in order per pair, like ENet's reliable channel: a lost
// datagram comes later, as if sent again. A duplicated one really comes twice, so the receiver
// must see it for what it is.
class TMemoryNet {
 public:
  class TEndpoint : public ITransport {
   public:
    void Send(int peer, std::string_view bytes) override;
    bool Poll(TNetEvent& event, int timeout_ms) override;
    void Disconnect(int peer) override;
    std::int64_t NowMs() override;
    std::uint64_t BytesSent() const override;
    std::uint64_t BytesReceived() const override;
    int Id() const { return id_; }

   private:
    friend class TMemoryNet;
    TEndpoint(TMemoryNet& net, int id) : net_(net), id_(id) {}
    TMemoryNet& net_;
    int id_;
  };

  TMemoryNet();
  ~TMemoryNet();

  // A new machine; what it receives is impaired as given, from a generator seeded with seed.
  TEndpoint& Add(const TImpairment& impairment = {}, std::uint64_t seed = 1);
  // Connects a to b: each gets a Connected event naming the other.
  void Connect(TEndpoint& a, TEndpoint& b);
  // The machine is gone without a word (a crash): nothing more reaches it or comes from it.
  void Kill(TEndpoint& e);
  // A datagram from peer `from` arrives at `to` as it is, unimpaired.
  void Inject(TEndpoint& to, int from, std::string bytes);

 private:
  struct TItem {
    std::int64_t Due = 0;
    std::uint64_t Order = 0;
    TNetEvent Event;
  };
  struct TBox {
    std::unique_ptr<TEndpoint> Endpoint;
    TImpairment Impairment;
    TNetRandom Random{1};
    std::vector<TItem> Inbox;
    std::vector<std::int64_t> LastDue;  // per sender: keeps each pair in order
    std::vector<bool> Linked;           // per peer
    bool Dead = false;
    std::uint64_t Sent = 0, Received = 0;
  };
  std::int64_t Now() const;
  void Deliver(int from, int to, TNetEvent event, bool impair);  // holds mu_

  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<TBox>> boxes_;
  std::uint64_t order_ = 0;
  std::int64_t start_ = 0;
};

}  // namespace vortelle::net
