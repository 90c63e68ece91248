// Host-side cost of one invoke over the `ipc` scheme: from the request the
// platform hands over to the reply, for a refused family command and for the
// bare-command path, against a trivial echo answer as the floor.
#include <benchmark/benchmark.h>

#include <memory>

#include "context/permissions.hpp"
#include "shell/bridge/page_bridge.hpp"
#include "shell/commands/builtin_families.hpp"

namespace velmar {
namespace {

constexpr const char* kKey = "009c61o!#m2NH?C3>iWS";

platform::HttpRequest request(const char* path) {
  return {"POST",
          std::string("ipc://localhost/") + path,
          {{"Origin", "https://app.velmar.kr"},
           {"Content-Type", "application/json"},
           {"Deskhost-Callback", "123456789"},
           {"Deskhost-Error", "987654321"},
           {"Deskhost-Invoke-Key", kKey},
           {"Referer", "https://app.velmar.kr/"},
           {"User-Agent", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15"}},
          R"({"title":"velmar"})"};
}

struct Host {
  Host()
      : bridge({.authority = std::make_shared<const CommandAuthority>(build_permission_catalog(),
                                                                      build_grant()),
                .content_address = "https://app.velmar.kr/",
                .invoke_key = kKey,
                .os_name = "linux"}),
        view(std::make_shared<WebViewHandle>("main", "main", [](std::string) {})) {
    register_builtin_families(bridge, {catalog, events, tasks, "linux"});
  }
  PermissionCatalog catalog = build_permission_catalog();
  EventHub events;
  TaskRuntime tasks{1};
  PageBridge bridge;
  std::shared_ptr<WebViewHandle> view;
};

void run(benchmark::State& state, const char* path) {
  Host host;
  const auto prototype = request(path);
  for (auto _ : state) {
    platform::HttpResponse reply;
    host.bridge.handle_scheme_request(host.view, prototype,
                                      [&reply](platform::HttpResponse r) { reply = std::move(r); });
    benchmark::DoNotOptimize(reply);
  }
}

void BM_RefusedFamilyCommand(benchmark::State& state) { run(state, "plugin%3Awindow%7Cset_title"); }
BENCHMARK(BM_RefusedFamilyCommand);

void BM_UnknownApplicationCommand(benchmark::State& state) { run(state, "greet"); }
BENCHMARK(BM_UnknownApplicationCommand);

// The floor: copying the request and answering it, as a bare scheme does.
void BM_EchoAnswer(benchmark::State& state) {
  const auto prototype = request("x");
  for (auto _ : state) {
    platform::HttpRequest copy = prototype;
    platform::HttpResponse reply{
        200, {{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", "*"}}, copy.body};
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_EchoAnswer);

}  // namespace
}  // namespace velmar

BENCHMARK_MAIN();
