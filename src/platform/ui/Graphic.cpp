/*
 * Keeps the lists of live graphics and labels, tests points against their rectangles and fills
 * labels with translated phrases. Objects join a list in their constructor and leave it in their
 * destructor, so the lists hold plain pointers in construction order, not draw order. One resolver
 * is shared by the labels, and a label stores its phrase so that the text can be looked up again
 * later.
 */
#include "platform/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/RectTransform.h"

namespace orb::ui {
namespace {

std::vector<Graphic*>& Graphics() {
  static std::vector<Graphic*> all;
  return all;
}
std::vector<Text*>& Texts() {
  static std::vector<Text*> all;
  return all;
}
Text::PhraseResolver& Resolver() {
  static Text::PhraseResolver resolver;
  return resolver;
}

template <typename T>
void Forget(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

Graphic::Graphic() { Graphics().push_back(this); }
Graphic::~Graphic() { Forget(Graphics(), this); }
const std::vector<Graphic*>& Graphic::All() { return Graphics(); }

RectTransform* Graphic::rectTransform() const { return gameObject().GetComponent<RectTransform>(); }

bool Graphic::ContainsCanvasPoint(glm::vec2 canvasPoint) const {
  const RectTransform* rt = rectTransform();
  if (!rt) return false;
  const glm::vec2 local = rt->CanvasToLocal(canvasPoint);
  // A rectangle scaled to zero has no inverse matrix, so the mapped point may be infinite or NaN;
  // that counts as a miss.
  if (!std::isfinite(local.x) || !std::isfinite(local.y)) return false;
  return rt->LocalRect().Contains(local);
}

Text::Text() {
  raycastTarget = false;  // labels let pointer hits through to what they sit on
  Texts().push_back(this);
}
Text::~Text() { Forget(Texts(), this); }
const std::vector<Text*>& Text::AllTexts() { return Texts(); }

void Text::SetPhrase(std::string phrase) {
  phrase_ = std::move(phrase);
  ApplyPhrase();
}

void Text::ApplyPhrase() {
  if (phrase_.empty()) return;
  std::optional<std::string> translated;
  if (Resolver()) translated = Resolver()(phrase_);
  // Without a translation the phrase name, which is the English text, shows.
  text = translated ? *translated : phrase_;
}

void Text::SetPhraseResolver(PhraseResolver resolver) { Resolver() = std::move(resolver); }

void Text::RefreshPhrases() {
  // Loops over a copy, because a resolver that creates a label would grow the list and invalidate
  // the iterators.
  const auto texts = Texts();
  for (Text* t : texts) t->ApplyPhrase();
}

}  // namespace orb::ui
