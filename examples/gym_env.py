#!/usr/bin/python3
"""One orbmerge game played by a random player through the orbmerge_env package.

    PYTHONPATH=python /usr/bin/python3 examples/gym_env.py [--seed 1] [--episodes 3] [--frame board.png]

With --frame the game draws the board after the first episode's 40th drop (or at its end, if
sooner) and the picture goes to the file (a PNG, written with Debian's matplotlib).

The package lives in python/ (see docs/learning.md); this script only uses it.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "python"))
import orbmerge_env  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--episodes", type=int, default=3)
    parser.add_argument("--program", default=None, help="the orbmerge program (default: $ORBMERGE, build/orbmerge)")
    parser.add_argument("--frame", metavar="PNG", help="save the board after the first episode's 40th drop")
    parser.add_argument("--frame-size", type=int, nargs=2, default=(640, 360), metavar=("W", "H"))
    args = parser.parse_args()
    render_mode = "rgb_array" if args.frame else None
    with orbmerge_env.OrbmergeEnv(args.program, render_mode=render_mode, render_size=tuple(args.frame_size)) as env:
        env.action_space.seed(args.seed)
        observation, info = env.reset(seed=args.seed)
        for episode in range(args.episodes):
            total, done = 0.0, False
            while not done:
                observation, reward, terminated, truncated, info = env.step(env.action_space.sample())
                total += reward
                done = terminated or truncated
                if args.frame and episode == 0 and (info["steps"] == 40 or done):
                    import matplotlib.pyplot as plt
                    plt.imsave(args.frame, env.render())
                    print(f"the board after {info['steps']} drops: {args.frame}", flush=True)
                    args.frame = None
            print(f"episode {episode + 1}: {info['steps']} orbs, {total:.0f} points, "
                  f"{'lost' if terminated else 'step limit'}", flush=True)
            observation, info = env.reset()


if __name__ == "__main__":
    main()
