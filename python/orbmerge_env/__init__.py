"""orbmerge as a reinforcement-learning environment, on numpy alone.

    import orbmerge_env
    env = orbmerge_env.OrbmergeEnv()              # starts build/orbmerge (or $ORBMERGE) headless
    observation, info = env.reset(seed=1)
    observation, reward, terminated, truncated, info = env.step(env.action_space.sample())
    env.close()

    envs = orbmerge_env.VectorEnv(8, seed=1)      # eight games, one process each, stepped together
    observations, infos = envs.reset()
    observations, rewards, terminations, truncations, infos = envs.step(envs.action_space.sample())
    envs.close()

`OrbmergeEnv` is one game (see its docstring for the spaces, the actions and the options);
`VectorEnv` steps N of them at once (the N messages sent, then the answers read as they come),
with stacked arrays and automatic resets. `spaces` holds Box, Discrete, MultiDiscrete and Dict
with gymnasium's semantics; when gymnasium is importable the environments use gymnasium's spaces
instead, OrbmergeEnv is a gymnasium.Env, and "Orbmerge-v0" is registered with gymnasium.make.
"""
from . import spaces
from .env import OrbmergeEnv
from .game import OrbmergeError, find_program
from .vector import VectorEnv

__all__ = ["OrbmergeEnv", "VectorEnv", "OrbmergeError", "find_program", "spaces"]

try:
    import gymnasium
except ImportError:
    gymnasium = None

if gymnasium is not None and "Orbmerge-v0" not in gymnasium.envs.registry:
    gymnasium.register(id="Orbmerge-v0", entry_point="orbmerge_env.env:OrbmergeEnv")
