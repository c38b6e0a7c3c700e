/*
 * Points the data root at a scratch folder while a test lives, so that SVG sprites written there
 * are what the engine's objects draw. A test writes its sprites, adds objects, then runs a frame
 * and checks the pixels read back.
 */
#pragma once
// Shared set-up for drawing tests: an engine, a camera and an offscreen
// picture, with sprites written into a scratch data folder.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Data.h"
#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "support/TempDir.h"

namespace orb::test {

class RenderFixture : public ::testing::Test {
 protected:
  static constexpr int kWidth = 200;
  static constexpr int kHeight = 100;

  RenderFixture() {
    std::filesystem::create_directories(scratch_ / "sprites" / "test");
    oldRoot_ = DataRoot();
    SetDataRoot(scratch_.path());
    camera = &engine.CreateObject("Main Camera").AddComponent<Camera>();
    // Half the visible height: 10 units over 100 pixels gives 10 pixels per unit, on which the
    // tests' pixel positions rest.
    camera->orthographicSize = 5.0f;
    camera->backgroundColor = Color::Black();
  }
  ~RenderFixture() override {
    SetDataRoot(oldRoot_);
  }

  void WriteSprite(const std::string& name, const std::string& svg) {
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // frame loads it.
    std::ofstream(scratch_ / "sprites" / (name + ".svg")) << svg;
  }
  // A square picture: top half `top`, bottom half `bottom` (SVG colours).
  void WriteTwoTone(const std::string& name, const std::string& top, const std::string& bottom) {
    WriteSprite(name, "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 64 64'>"
                      "<rect x='0' y='0' width='64' height='32' fill='" + top + "'/>"
                      "<rect x='0' y='32' width='64' height='32' fill='" + bottom + "'/></svg>");
  }

  Image Draw() {
    engine.RunFrame(1.0f / 60.0f);
    return renderer.ReadPixels();
  }

  // Fractions are cut off, so 128.5 reads column 128; the point must lie inside the picture.
  static Color PixelAt(const Image& image, glm::vec2 p) {
    const uint8_t* px = image.At(static_cast<int>(p.x), static_cast<int>(p.y));
    return {px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, px[3] / 255.0f};
  }
  // Alpha is not compared.
  static void ExpectColorNear(const Color& got, const Color& want, float tolerance = 0.03f) {
    EXPECT_NEAR(got.r, want.r, tolerance);
    EXPECT_NEAR(got.g, want.g, tolerance);
    EXPECT_NEAR(got.b, want.b, tolerance);
  }

  TempDir scratch_{"render"};
  std::filesystem::path oldRoot_;
  // Declared before the renderer, which is built from it and destroyed first.
  Engine engine;
  Camera* camera = nullptr;
  Renderer renderer{engine, kWidth, kHeight};
};

}  // namespace orb::test
