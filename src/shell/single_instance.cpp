#include "shell/single_instance.hpp"

#include "base/log.hpp"

namespace velmar {

Launch claim_single_instance(platform::App& app, const std::string& bus_name, bool automation) {
  if (automation) return Launch::Run;
  using Outcome = platform::InstanceClaim::Outcome;
  const platform::InstanceClaim claim = app.claim_instance(kOwnerAnswerBudget);
  switch (claim.outcome) {
    case Outcome::HandedOver: return Launch::End;
    case Outcome::NotHandedOver:
      // A hung velmar or another program holds the name: a window of our own
      // beats a launch that silently does nothing.
      log::warning(bus_name + " is owned by another process on the session bus that did not " +
                   "present a velmar window (" + claim.detail +
                   "); starting as a separate instance");
      return Launch::Run;
    case Outcome::Unavailable:
      if (!claim.detail.empty()) log::warning("running without the session bus: " + claim.detail);
      return Launch::Run;
    case Outcome::Owned: return Launch::Run;
  }
  return Launch::Run;
}

}  // namespace velmar
