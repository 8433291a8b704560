/*
 * Builds the held weapon from a few stretched meshes on a layer of their own and poses it in the
 * camera's space each frame. awake makes the parts and the second camera once; show shapes them
 * for a weapon and works out the turn towards the crosshair. fired, set_motion and set_reload
 * store state that update blends into one local position and rotation. muzzle and barrel_direction
 * read that transform, so they answer for the last update.
 */
#include "kit/view_model.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "kit/weapons.h"

namespace kit {

namespace {
// A reload's arc: down and back up, 0 at both ends.
float reload_arc(float progress) {
    // Negative progress means no reload and gives 0; 0.5 gives the full 1.
    return progress < 0.0f ? 0.0f : std::sin(std::clamp(progress, 0.0f, 1.0f) * 3.1415927f);
}
}  // namespace

engine::GameObject* ViewModel::part(const char* name, engine::GameObject* parent) {
    engine::GameObject& o = scene().create(name, parent ? parent : &game_object());
    // A part left off this layer would be drawn by the eye's camera and missed by the weapon's.
    o.layer = kViewModelLayer;
    o.add<engine::MeshRenderer>();
    return &o;
}

void ViewModel::add_camera() {
    // The eye's camera leaves the gun out; a second one draws only the gun, after the world, on
    // a cleared depth buffer.
    engine::GameObject* eye = game_object().transform.parent();
    auto* main = eye ? eye->get<engine::Camera>() : nullptr;
    // Without a parent that has a camera, no weapon camera is made and no mask is changed.
    if (!main) return;
    main->culling_mask &= ~engine::layer_bit(kViewModelLayer);
    engine::GameObject& o = scene().create("WeaponCamera", eye);
    auto& cam = o.add<engine::Camera>();
    cam.field_of_view = main->field_of_view;
    // The grip rests only 0.3 m ahead, so the near plane must be very close.
    cam.near_clip = 0.01f;
    cam.far_clip = 5.0f;
    cam.culling_mask = engine::layer_bit(kViewModelLayer);
    cam.clear_colour_buffer = false;
    cam.depth = main->depth + 1;
}

void ViewModel::awake() {
    // show() may have called this already; a second run would create another set of parts and
    // another camera.
    if (body_) return;
    body_ = part("WeaponBody", nullptr);
    barrel_ = part("WeaponBarrel", nullptr);
    magazine_ = part("WeaponMagazine", nullptr);
    scope_ = part("WeaponScope", nullptr);
    ball_ = part("WeaponGrenade", nullptr);
    ball_->get<engine::MeshRenderer>()->mesh = engine::MeshKind::sphere;
    flash_ = part("MuzzleFlash", nullptr);
    auto* f = flash_->get<engine::MeshRenderer>();
    f->unlit = true;
    f->colour = engine::rgb(255, 220, 120);
    flash_->set_active(false);
    game_object().layer = kViewModelLayer;
    transform().set_local_position(rest);
    add_camera();
}

void ViewModel::show(const WeaponStats& stats) {
    if (!body_) awake();
    const bool thrown = stats.kind == WeaponKind::thrown;
    body_->set_active(!thrown);
    barrel_->set_active(!thrown);
    magazine_->set_active(!thrown && stats.magazine_size > 0);
    scope_->set_active(!thrown && stats.scope);
    ball_->set_active(thrown);
    flash_->set_active(false);
    // Everything reaches forward from the grip, away from the eye.
    const float len = stats.length * 0.8f;
    // Positions are centres, so each part is shifted by half its length. For a length of 1, len is
    // 0.8: the body spans 0 to -0.8, the barrel -0.8 to -1.12, and the muzzle sits at -1.12 with
    // the flash centred just beyond.
    body_->transform.set_local_scale({0.045f, 0.07f, len});
    body_->transform.set_local_position({0.0f, 0.0f, -len * 0.5f});
    body_->get<engine::MeshRenderer>()->colour = glm::vec4(stats.colour, 1.0f);
    barrel_->transform.set_local_scale({0.02f, 0.02f, len * 0.4f});
    barrel_->transform.set_local_position({0.0f, 0.015f, -len * 1.2f});
    barrel_->get<engine::MeshRenderer>()->colour = engine::rgb(30, 30, 32);
    magazine_->transform.set_local_scale({0.035f, 0.1f, 0.05f});
    magazine_->transform.set_local_position({0.0f, -0.07f, -len * 0.6f});
    magazine_->get<engine::MeshRenderer>()->colour = engine::rgb(40, 40, 40);
    scope_->transform.set_local_scale({0.035f, 0.035f, len * 0.4f});
    scope_->transform.set_local_position({0.0f, 0.055f, -len * 0.45f});
    scope_->get<engine::MeshRenderer>()->colour = engine::rgb(20, 20, 24);
    ball_->transform.set_local_scale(glm::vec3(0.09f));
    ball_->transform.set_local_position({0.0f, 0.0f, -0.15f});
    ball_->get<engine::MeshRenderer>()->colour = engine::rgb(60, 80, 50);
    flash_->transform.set_local_scale(glm::vec3(0.07f));
    flash_->transform.set_local_position({0.0f, 0.015f, -len * 1.45f});
    muzzle_ = {0.0f, 0.015f, -len * 1.4f};
    // Turned so the barrel's line, from where it sits beside the eye, crosses the view's centre
    // line at the aim distance.
    const glm::vec3 from = rest + glm::vec3(0.0f, 0.015f, 0.0f);
    const glm::vec3 to{0.0f, 0.0f, -aim_distance};
    const glm::vec3 ahead{0.0f, 0.0f, -1.0f}, want = glm::normalize(to - from);
    // Rounding can push the dot product past 1, where acos has no result. With the default rest
    // and a distance of 12 the turn is about 1 degree.
    const float angle = std::acos(std::clamp(glm::dot(ahead, want), -1.0f, 1.0f));
    const glm::vec3 axis = glm::cross(ahead, want);
    // When the barrel already points straight at the target the cross product is zero and cannot
    // be normalized, so no turn is used.
    aim_ = glm::length(axis) > 1e-6f ? glm::angleAxis(angle, glm::normalize(axis))
                                     : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    // The new weapon does not inherit the old one's kick, and updating at once makes muzzle()
    // right before the next frame.
    recoil_ = 0.0f;
    update();
}

glm::vec3 ViewModel::muzzle() const {
    return transform().local_position() + transform().local_rotation() * muzzle_;
}

glm::vec3 ViewModel::barrel_direction() const {
    return transform().local_rotation() * glm::vec3(0.0f, 0.0f, -1.0f);
}

float ViewModel::reload_dip() const {
    // Deepest halfway through the reload, at 0.12 m.
    return 0.12f * reload_arc(reload_);
}

void ViewModel::fired() {
    flash_until_ = world().time().time() + flash_time;
    // The barrel is inactive for a thrown weapon, which therefore shows no flash.
    if (flash_ && !hidden_ && barrel_->active_self()) flash_->set_active(true);
    // Set, not added, so rapid shots do not push the gun ever further back.
    recoil_ = kick;
}

void ViewModel::set_hidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    // Switches renderers rather than objects: which parts are active still records what show() and
    // fired() chose, so unhiding brings back the right ones.
    for (engine::GameObject* o : transform().children())
        for (const auto& c : o->components())
            if (auto* r = dynamic_cast<engine::MeshRenderer*>(c.get())) r->set_enabled(!hidden);
}

bool ViewModel::flash_visible() const {
    return flash_ && flash_->active_self() && !hidden_;
}

void ViewModel::update() {
    const float dt = world().time().delta_time();
    const double now = world().time().time();
    if (flash_ && flash_->active_self() && now >= flash_until_) flash_->set_active(false);
    // Recovers 0.6 m a second, so a kick of 0.05 is gone in about 0.08 s.
    recoil_ = std::max(0.0f, recoil_ - dt * 0.6f);
    // The phase is accumulated, so a change of speed alters the pace without a jump in position.
    // The sway's width stops growing at 7 m/s.
    sway_phase_ += dt * speed_ * 2.2f;
    const float sway = std::min(speed_, 7.0f) * 0.003f;
    const float arc = reload_arc(reload_);
    transform().set_local_position(
        rest + glm::vec3(std::sin(sway_phase_) * sway,
                         -std::abs(std::cos(sway_phase_)) * sway - reload_dip(), recoil_));
    // The muzzle rises with the kick and the gun rolls over and down through a reload.
    const float rise = kick > 0.0f ? kick_tilt * recoil_ / kick : 0.0f;
    // The rightmost turn applies first: roll, then pitch, then the aim. Mid-reload that is 25
    // degrees of roll and 35 of muzzle drop.
    transform().set_local_rotation(
        aim_ * glm::angleAxis(glm::radians(rise - 35.0f * arc), glm::vec3(1, 0, 0)) *
        glm::angleAxis(glm::radians(25.0f * arc), glm::vec3(0, 0, 1)));
}

}  // namespace kit
