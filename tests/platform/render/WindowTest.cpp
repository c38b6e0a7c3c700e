// The real window under a display (the CI provides one through Xvfb):
// window events reach the engine, and lost textures are re-created. Skipped
// where no display exists.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/Input.h"
#include "platform/render/Loop.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/Window.h"

namespace orb {
namespace {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Input::Reset();
    // Software drawing keeps the GL driver out: Mesa leaves allocations
    // behind in a module it unloads, which the leak checker cannot place.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    WindowOptions options;
    options.width = 320;
    options.height = 200;
    options.vsync = false;
    auto opened = Window::Open(options);
    if (!opened) GTEST_SKIP() << opened.error();
    window = std::move(*opened);
    input = std::make_unique<InputSystem>(engine, window.get());
    renderer = std::make_unique<Renderer>(engine, *window);
    auto& cam = engine.CreateObject("cam").AddComponent<Camera>();
    cam.backgroundColor = {0, 0, 0, 1};
  }
  void TearDown() override {
    renderer.reset();
    input.reset();
    Input::Reset();
  }
  static void Push(const SDL_Event& e) {
    SDL_Event copy = e;
    SDL_PushEvent(&copy);
  }
  static void PushWindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    Push(e);
  }

  std::unique_ptr<Window> window;
  Engine engine;
  std::unique_ptr<InputSystem> input;
  std::unique_ptr<Renderer> renderer;
};

TEST_F(WindowTest, FocusAndCloseReachTheEngine) {
  engine.RunFrame(1.0f / 60.0f);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  engine.RunFrame(1.0f / 60.0f);
  EXPECT_FALSE(engine.HasFocus());
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  engine.RunFrame(1.0f / 60.0f);
  EXPECT_TRUE(engine.HasFocus());
  EXPECT_FALSE(engine.QuitRequested());
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  // The loop ends by itself once the close has been read.
  EXPECT_EQ(RunWindowLoop(engine, *window, *renderer, {}), 0);
  EXPECT_TRUE(engine.QuitRequested());
}

TEST_F(WindowTest, KeysFromTheWindowAndF11TogglesFullscreen) {
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_J;
  Push(key);
  engine.RunFrame(1.0f / 60.0f);
  EXPECT_TRUE(Input::GetKeyDown(Key::J));

  const bool before = window->IsFullscreen();
  key.key.keysym.scancode = SDL_SCANCODE_F11;
  Push(key);
  engine.RunFrame(1.0f / 60.0f);
  EXPECT_NE(window->IsFullscreen(), before);
  window->SetFullscreen(before);
}

TEST_F(WindowTest, TexturesAreRecreatedAfterTheDeviceLosesThem) {
  auto& s = engine.CreateObject("blob").AddComponent<SpriteRenderer>("blob/body", Color{1, 0, 0, 1});
  s.transform().SetLocalScale({4.0f, 4.0f, 1.0f});
  engine.RunFrame(1.0f / 60.0f);
  ASSERT_GT(renderer->Textures().Count(), 0u);
  SDL_Event reset{};
  reset.type = SDL_RENDER_DEVICE_RESET;
  Push(reset);
  engine.RunFrame(1.0f / 60.0f);  // input drops the textures, render makes them again
  EXPECT_GT(renderer->Textures().Count(), 0u);
  const Image image = renderer->ReadPixels();
  const glm::ivec2 size = renderer->OutputSize();
  const uint8_t* centre = image.At(size.x / 2, size.y / 2);
  EXPECT_GT(centre[0], 150);
  EXPECT_LT(centre[1], 120);
}

TEST_F(WindowTest, FingersArriveInPicturePixelsAndNotAsTheMouse) {
  const glm::vec2 size = window->DrawableSize();
  SDL_Event e{};
  e.type = SDL_FINGERDOWN;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = 5;
  e.tfinger.x = 0.5f;
  e.tfinger.y = 0.25f;
  Push(e);
  SDL_Event synthetic{};  // SDL's mouse copy of the same touch
  synthetic.type = SDL_MOUSEBUTTONDOWN;
  synthetic.button.which = SDL_TOUCH_MOUSEID;
  synthetic.button.button = SDL_BUTTON_LEFT;
  Push(synthetic);
  engine.RunFrame(1.0f / 60.0f);
  ASSERT_EQ(Input::Touches().size(), 1u);
  EXPECT_EQ(Input::Touches()[0].position, glm::vec2(size.x * 0.5f, size.y * 0.25f));
  EXPECT_FALSE(Input::GetMouseButton(1));
  e.type = SDL_FINGERUP;
  Push(e);
  engine.RunFrame(1.0f / 60.0f);
  EXPECT_TRUE(Input::Touches().empty());
}

TEST_F(WindowTest, ControllersArePickedUpWhenPluggedInAndDroppedWhenRemoved) {
  // SDL drops controller input while the window lacks focus, which a loaded
  // virtual display does not promise to give it.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                               SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(device, 0) << SDL_GetError();
  engine.RunFrame(1.0f / 60.0f);
  ASSERT_TRUE(Input::ControllerConnected());
  SDL_Joystick* stick = SDL_JoystickOpen(device);
  ASSERT_NE(stick, nullptr);
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, 1000);  // inside the dead zone
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickUpdate();
  engine.RunFrame(1.0f / 60.0f);
  EXPECT_NEAR(Input::ControllerLeftStick().x, 1.0f, 1e-4f);
  EXPECT_EQ(Input::ControllerLeftStick().y, 0.0f);
  EXPECT_TRUE(Input::GetControllerButtonDown(GamepadButton::A));
  SDL_JoystickClose(stick);
  SDL_JoystickDetachVirtual(device);
  engine.RunFrame(1.0f / 60.0f);
  EXPECT_FALSE(Input::ControllerConnected());
  EXPECT_EQ(Input::ControllerLeftStick(), glm::vec2(0.0f));
}

}  // namespace
}  // namespace orb
