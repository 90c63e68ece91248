// The consent rules: who may ask, what is asked and remembered, what a page
// learns, and the mark while a device is live.
#include "shell/consent/consent.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace velmar {
namespace {

using Kind = platform::ConsentRequest::Kind;
using Decision = ConsentDecision::Kind;
using State = platform::ConsentState;
constexpr const char* kApp = "https://app.velmar.kr";
constexpr const char* kOther = "https://ads.example";

// With all three flags false the result is a capture request that names no device, which the
// broker denies.
platform::ConsentRequest capture(bool camera, bool microphone, bool screen = false) {
  platform::ConsentRequest request{.kind = Kind::Capture, .detail = {}};
  request.camera = camera;
  request.microphone = microphone;
  request.screen = screen;
  return request;
}
platform::ConsentRequest of(Kind kind, std::string detail = "") {
  return {.kind = kind, .detail = std::move(detail)};
}
const ConsentSource kAppPage{.top_origin = kApp};

// The broker's questions are kept here and not shown to anyone. ask() sends a request, the broker
// may put a question, user_answers() replies to it, and the outcome appears in `results_`.
class ConsentTest : public ::testing::Test {
 protected:
  ConsentBroker broker_{
      kApp, memory_,
      [this](const platform::Confirmation& question, std::function<void(bool)> answer) {
        // The question and its answer callback are only stored, so a question stays open until the
        // test calls user_answers(). That lets a test look at the state in between.
        questions_.push_back(question);
        answers_.push_back(std::move(answer));
      }};

  // Sends a request; the page's answers, in order, land in `results_`.
  void ask(const platform::ConsentRequest& request, const ConsentSource& source = kAppPage) {
    // The slot is made before the request is sent, because the broker may answer inside request().
    // The callback keeps the index and not a reference, since later calls can make the vector move
    // its elements.
    const std::size_t index = results_.size();
    results_.push_back(std::nullopt);
    broker_.request(request, source, [this, index](bool allowed) { results_[index] = allowed; });
  }
  void user_answers(bool allowed) {
    ASSERT_FALSE(answers_.empty()) << "no question is open";
    // The oldest question is taken off the queue before it is answered. Answering may open the
    // next question at once, which adds to `answers_` while this call is still running.
    auto answer = std::move(answers_.front());
    answers_.pop_front();
    answer(allowed);
  }
  // `action` numbers the user's actions: inputs with the same number belong to one action, even
  // when they reach several frames.
  void input(bool top, const char* origin, unsigned long action) {
    broker_.on_frame_input({platform::FrameInput::Kind::Began, top, origin, action});
  }

  // Kept outside the broker, so that a second broker can share it and a test can wipe it.
  ConsentMemory memory_;
  std::vector<platform::Confirmation> questions_;
  std::deque<std::function<void(bool)>> answers_;
  // An empty entry is a request still waiting, which is different from one answered with false.
  std::vector<std::optional<bool>> results_;
};

TEST_F(ConsentTest, WhoMayAskAndWhatIsNeverOffered) {
  // Has the application's own origin, yet is refused: the mark for a built-in page outweighs the
  // origin.
  const ConsentSource builtin{.top_origin = kApp, .builtin_page = true};
  const ConsentSource other_site{.top_origin = kOther};
  // "null" is how an opaque origin is written, and it matches no site.
  const ConsentSource opaque{.top_origin = "null"};
  // Uses decide(), so no question is put and the rows can share one broker. Nothing has been
  // allowed and no input reported, which is why device names and pointer lock are denied here;
  // later tests show both allowed. The clipboard is asked about even without any input.
  const struct {
    const char* name;
    platform::ConsentRequest request;
    ConsentSource source;
    Decision expected;
  } cases[] = {
      {"camera from the application", capture(true, false), kAppPage, Decision::Ask},
      {"camera and microphone", capture(true, true), kAppPage, Decision::Ask},
      {"the screen", capture(false, true, true), kAppPage, Decision::Ask},
      {"location", of(Kind::Location), kAppPage, Decision::Ask},
      {"clipboard", of(Kind::ClipboardRead), kAppPage, Decision::Ask},
      {"camera while a built-in page shows", capture(true, false), builtin, Decision::Deny},
      {"location while a built-in page shows", of(Kind::Location), builtin, Decision::Deny},
      {"camera from another site's page", capture(true, false), other_site, Decision::Deny},
      {"clipboard from an opaque page", of(Kind::ClipboardRead), opaque, Decision::Deny},
      {"no device named", capture(false, false), kAppPage, Decision::Deny},
      {"device names before any device was allowed", of(Kind::DeviceNames), kAppPage,
       Decision::Deny},
      {"pointer lock before any user action", of(Kind::PointerLock), kAppPage, Decision::Deny},
      {"storage access for a frame", of(Kind::StorageAccess, "ads.example in app.velmar.kr"),
       kAppPage, Decision::Deny},
      {"a missing codec", of(Kind::MissingCodec, "H.265 decoder"), kAppPage, Decision::Deny},
      {"media keys and the like", of(Kind::Other), kAppPage, Decision::Deny},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ConsentDecision decision = broker_.decide(c.request, c.source);
    EXPECT_EQ(decision.kind, c.expected);
    if (c.expected == Decision::Deny) {
      // A refusal has to carry a reason.
      EXPECT_FALSE(decision.reason.empty());
    }
  }
  // Built-in pages and other sites are refused before anyone is asked.
  ask(capture(true, false), builtin);
  ask(of(Kind::Location), other_site);
  EXPECT_TRUE(questions_.empty());
  // Both are answered false at once, without user_answers() being called.
  EXPECT_EQ(results_, (std::vector<std::optional<bool>>{false, false}));
}

TEST_F(ConsentTest, GestureBoundKindsAreRefusedWhenAnotherSitesFrameTookPartInTheAction) {
  input(true, kApp, 1);
  EXPECT_EQ(broker_.decide(of(Kind::PointerLock), kAppPage).kind, Decision::Allow);
  EXPECT_EQ(broker_.decide(of(Kind::ClipboardRead), kAppPage).kind, Decision::Ask);
  input(false, kApp, 2);  // a frame of the application's own
  EXPECT_EQ(broker_.decide(of(Kind::PointerLock), kAppPage).kind, Decision::Allow);
  // Same number as the input before it, so this action now involves both the application's frame
  // and another site's. One foreign frame is enough to refuse, although the application took part
  // as well.
  input(false, kOther, 2);
  EXPECT_EQ(broker_.decide(of(Kind::PointerLock), kAppPage).kind, Decision::Deny);
  EXPECT_EQ(broker_.decide(of(Kind::ClipboardRead), kAppPage).kind, Decision::Deny);
  // Devices that need no gesture are not tied to it.
  EXPECT_EQ(broker_.decide(capture(true, false), kAppPage).kind, Decision::Ask);
  // A new number starts a new action, and the foreign frame from action 2 no longer counts.
  input(true, kApp, 3);  // the next action is the application's alone
  EXPECT_EQ(broker_.decide(of(Kind::PointerLock), kAppPage).kind, Decision::Allow);
}

TEST_F(ConsentTest, TheQuestionNamesTheHostAndWhatIsAskedWithDenyFirst) {
  // A null detail means the row does not check it. The screen row also asks for the microphone,
  // but its question names only the screen.
  const struct {
    platform::ConsentRequest request;
    const char* message;
    const char* detail;
  } cases[] = {
      {capture(true, false), "Allow app.velmar.kr to use your camera?",
       "Your answer holds until you quit the program."},
      {capture(false, true), "Allow app.velmar.kr to use your microphone?", nullptr},
      {capture(true, true), "Allow app.velmar.kr to use your camera and microphone?", nullptr},
      {capture(false, true, true), "Allow app.velmar.kr to see your screen?",
       "You will be asked again next time."},
      {of(Kind::Location), "Allow app.velmar.kr to know your location?", nullptr},
      {of(Kind::ClipboardRead), "Allow app.velmar.kr to read what you copied?", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Leaves just this row's question in the list, so the index 0 below is the right one.
    questions_.clear();
    ask(c.request);
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0].message, c.message);
    if (c.detail) {
      EXPECT_EQ(questions_[0].detail, c.detail);
    }
    EXPECT_EQ(questions_[0].cancel_label, "Deny");
    EXPECT_EQ(questions_[0].accept_label, "Allow");
    // Closes the question. While one is open, the next row's question would only wait behind it.
    user_answers(false);
    // Forgets the denial just given. Otherwise the refused camera from the first row would have
    // the camera and microphone row turned down without a question.
    memory_ = ConsentMemory();
  }
}

TEST_F(ConsentTest, OneQuestionAtATimeAndOneWaitingPerKind) {
  ask(capture(true, false));
  ask(of(Kind::Location));
  ask(capture(true, false));  // the same kind joins the open question
  ask(of(Kind::Location));    // and the waiting one
  EXPECT_EQ(questions_.size(), 1u);
  // Requests 0 and 2 already share the camera question, so counting from 2 fills it to exactly
  // kJoinedLimit. The check of results 4 and 5 below needs that limit to be at least 4.
  for (std::size_t i = 2; i < ConsentBroker::kJoinedLimit; ++i) ask(capture(true, false));
  ask(capture(true, false));  // one more than a question may hold: refused at once
  // The surplus request is refused while the question is still open, so it does not wait for the
  // user's answer.
  EXPECT_EQ(results_.back(), false);

  user_answers(true);
  // Every camera request got the one answer; then, and only then, location is asked.
  for (std::size_t i : {0u, 2u, 4u, 5u}) EXPECT_EQ(results_[i], true) << i;
  ASSERT_EQ(questions_.size(), 2u);
  EXPECT_EQ(questions_[1].message, "Allow app.velmar.kr to know your location?");
  // The location question has only just been put, so its requests are still waiting.
  EXPECT_EQ(results_[1], std::nullopt);
  user_answers(false);
  // The single answer settles both location requests, numbers 1 and 3.
  EXPECT_EQ(results_[1], false);
  EXPECT_EQ(results_[3], false);
  EXPECT_TRUE(answers_.empty());
}

TEST_F(ConsentTest, AnswersAreRememberedPerOriginAndDeviceAndTheQueryTellsThem) {
  EXPECT_EQ(broker_.query("camera", kApp), State::Prompt);
  EXPECT_EQ(broker_.query("microphone", kApp), State::Prompt);
  ask(capture(true, false));
  user_answers(true);
  EXPECT_EQ(broker_.query("camera", kApp), State::Granted);
  // The answer is kept for each device, so allowing the camera leaves the microphone undecided.
  EXPECT_EQ(broker_.query("microphone", kApp), State::Prompt);
  // Camera again: no second question. Camera and microphone: only the microphone is asked.
  ask(capture(true, false));
  EXPECT_EQ(results_.back(), true);
  ask(capture(true, true));
  ASSERT_EQ(questions_.size(), 2u);
  EXPECT_EQ(questions_[1].message, "Allow app.velmar.kr to use your microphone?");
  user_answers(false);
  // The pair is refused as a whole because the microphone was, although the camera alone is
  // allowed.
  EXPECT_EQ(results_.back(), false);
  EXPECT_EQ(broker_.query("microphone", kApp), State::Denied);
  // A denial holds: camera and microphone together are refused without a question.
  ask(capture(true, true));
  EXPECT_EQ(results_.back(), false);
  EXPECT_EQ(questions_.size(), 2u);

  // Another site's frame learns that it gets nothing; names the shell does not
  // decide stay the web view's.
  EXPECT_EQ(broker_.query("camera", kOther), State::Denied);
  // An empty result, unlike Denied, means the broker has no say about this name.
  EXPECT_EQ(broker_.query("notifications", kApp), std::nullopt);

  // Another window of the same run shares the memory.
  ConsentBroker second(kApp, memory_, [](auto&&, auto&&) { FAIL() << "asked again"; });
  // The second broker has never put a question itself, so Allow can only come from the shared
  // memory. Its question callback fails the test if it is called.
  EXPECT_EQ(second.decide(capture(true, false), kAppPage).kind, Decision::Allow);
}

TEST_F(ConsentTest, DeviceNamesFollowAnAllowedCameraOrMicrophone) {
  ask(capture(false, true));
  user_answers(true);
  // Either device is enough; here only the microphone was allowed.
  EXPECT_EQ(broker_.decide(of(Kind::DeviceNames), kAppPage).kind, Decision::Allow);
  // The permission does not extend to a page of another origin.
  EXPECT_EQ(broker_.decide(of(Kind::DeviceNames), {.top_origin = kOther}).kind, Decision::Deny);
}

TEST_F(ConsentTest, TheScreenIsAskedEachTimeUnlessDenied) {
  ask(capture(false, false, true));
  user_answers(true);
  EXPECT_EQ(results_.back(), true);
  ask(capture(false, false, true));
  // The first answer was yes and still a second question appears: an allowed screen is not
  // remembered. The denial that follows is, so the third request is refused and the count stays at
  // two.
  EXPECT_EQ(questions_.size(), 2u);
  user_answers(false);
  ask(capture(false, false, true));
  EXPECT_EQ(results_.back(), false);
  EXPECT_EQ(questions_.size(), 2u);
}

TEST_F(ConsentTest, StoppingCaptureAsksAgainNextTime) {
  ask(capture(true, true));
  user_answers(true);
  ask(of(Kind::Location));
  user_answers(true);
  // Takes back the camera and microphone grants but leaves other answers alone, as the location
  // check below shows.
  broker_.on_capture_stopped();
  EXPECT_EQ(broker_.query("camera", kApp), State::Prompt);
  EXPECT_EQ(broker_.query("microphone", kApp), State::Prompt);
  EXPECT_EQ(broker_.query("geolocation", kApp), State::Granted);
  ask(capture(true, false));
  // One question for camera and microphone together, one for the location, and a third because the
  // camera has to be asked about again.
  EXPECT_EQ(questions_.size(), 3u);
}

TEST_F(ConsentTest, TheNoticeNamesEveryLiveDevice) {
  // With no device live there is no notice at all, not one with an empty message.
  EXPECT_EQ(broker_.notice({}), std::nullopt);
  // Camera and microphone share one "using", the screen has its own "sharing", and the two parts
  // are joined by "and". The rows cover the seven combinations with at least one live device.
  const struct {
    platform::CaptureState live;
    const char* message;
  } cases[] = {
      {{.camera = true}, "app.velmar.kr is using your camera."},
      {{.microphone = true}, "app.velmar.kr is using your microphone."},
      {{.camera = true, .microphone = true}, "app.velmar.kr is using your camera and microphone."},
      {{.screen = true}, "app.velmar.kr is sharing your screen."},
      {{.camera = true, .screen = true},
       "app.velmar.kr is using your camera and sharing your screen."},
      {{.microphone = true, .screen = true},
       "app.velmar.kr is using your microphone and sharing your screen."},
      {{.camera = true, .microphone = true, .screen = true},
       "app.velmar.kr is using your camera and microphone and sharing your screen."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto notice = broker_.notice(c.live);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->message, c.message);
    EXPECT_EQ(notice->stop_label, "Stop");
  }
}

}  // namespace
}  // namespace velmar
